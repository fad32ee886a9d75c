#include "vl_lib/text/terminal_decoder.h"

#include "vl_lib/text/sgr.h"

namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBackspace = 0x08;
constexpr QStringView kCr(u"\r", 1);
constexpr QStringView kLf(u"\n", 1);
constexpr QStringView kCrLf(u"\r\n", 2);

// Characters that stand for themselves: no control, no surrogate.
bool isPlain(char16_t c)
{
    if (c < 0x7F)
        return c >= 0x20;
    return c >= 0xA0 && (c < 0xD800 || c >= 0xE000);
}

QString hexByte(quint8 byte)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const char16_t text[4] = {u'<', kDigits[byte >> 4], kDigits[byte & 0x0F], u'>'};
    return QString(reinterpret_cast<const QChar *>(text), 4);
}

int firstParam(QStringView params, int fallback)
{
    const qsizetype end = params.indexOf(u';');
    const QStringView first = end < 0 ? params : params.first(end);
    if (first.isEmpty())
        return fallback;
    int value = 0;
    for (QChar c : first) {
        if (c < u'0' || c > u'9')
            return fallback;
        value = std::min(value * 10 + (c.unicode() - u'0'), 0xFFFF);
    }
    return value;
}

} // namespace

TerminalDecoder::TerminalDecoder() : TerminalDecoder(Options()) {}

TerminalDecoder::TerminalDecoder(const Options &options)
    : m_options(options), m_charset(options.encoding)
{
}

DisplayPiece TerminalDecoder::setOptions(const Options &options)
{
    DisplayPiece held = flush();
    m_options = options;
    m_charset = CharsetDecoder(options.encoding);
    m_fileParser.reset();
    if (!options.ansi)
        m_style = TextStyle();
    return held;
}

DisplayPiece TerminalDecoder::decode(QByteArrayView frame)
{
    QString decoded;
    decoded.reserve(frame.size());
    m_charset.decode(frame, decoded);
    return interpret(decoded, false);
}

DisplayPiece TerminalDecoder::flush()
{
    QString decoded;
    m_charset.flush(decoded);
    DisplayPiece piece = interpret(decoded, true);
    m_parser.reset();
    m_fileParser.reset();
    return piece;
}

DisplayPiece TerminalDecoder::interpret(const QString &text, bool final)
{
    m_piece = DisplayPiece();
    m_piece.text.reserve(text.size());
    m_lineStart = 0;
    m_runStart = 0;
    m_cuts.clear();
    m_sawMarker = false;
    m_sequenceStart = 0;
    const QStringView s(text);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_parser.active()) {
            takeSequenceChar(s[i].unicode(), i);
            continue;
        }
        qsizetype j = i;
        while (j < n && isPlain(s[j].unicode()))
            ++j;
        if (j > i) {
            takeRun(s.sliced(i, j - i));
            i = j;
        } else if (s[i].unicode() == kEsc && m_options.ansi) {
            m_sequenceStart = i;
            m_parser.feed(kEsc);
            ++i;
        } else {
            i += takeSpecial(s, i);
        }
    }
    if (m_parser.active())
        cut(m_sequenceStart, n);
    if (final && m_crPending)
        resolveCr();
    closeRun();
    m_piece.cursorBack = m_crPending ? m_lineLen : m_back;
    m_piece.fileText = fileText(text);
    return std::move(m_piece);
}

void TerminalDecoder::takeSequenceChar(char16_t c, qsizetype &at)
{
    switch (m_parser.feed(c)) {
    case EscapeParser::Result::Consumed:
        ++at;
        return;
    case EscapeParser::Result::Done:
        cut(m_sequenceStart, at + 1);
        ++at;
        sequenceDone();
        return;
    case EscapeParser::Result::Rejected:
        // The sequence is dropped; the character is taken again as text.
        cut(m_sequenceStart, at);
        return;
    }
}

qsizetype TerminalDecoder::takeSpecial(QStringView s, qsizetype at)
{
    const char16_t c = s[at].unicode();
    if (c == u'\n') {
        breakLine(m_crPending ? kCrLf : kLf);
        m_crPending = false;
        return 1;
    }
    if (c == u'\r') {
        // With ANSI on, the next character decides; CRs in a row count as one.
        if (m_options.ansi)
            m_crPending = true;
        else
            breakLine(kCr);
        return 1;
    }
    if (m_crPending)
        resolveCr();
    if (c == u'\t') {
        takeTab();
        return 1;
    }
    if (QChar::isHighSurrogate(c) && at + 1 < s.size() &&
        QChar::isLowSurrogate(s[at + 1].unicode())) {
        takeRun(s.sliced(at, 2));
        return 2;
    }
    if (CharsetDecoder::isMarker(c)) {
        m_sawMarker = true;
        TextStyle invalid;
        invalid.set(TextStyle::Invalid, true);
        takeStyled(hexByte(CharsetDecoder::markerByte(c)), invalid);
        return 1;
    }
    if (QChar::isSurrogate(c)) {
        takeRun(u"\uFFFD");
        return 1;
    }
    takeControl(c);
    return 1;
}

void TerminalDecoder::takeRun(QStringView run)
{
    if (m_crPending)
        resolveCr();
    // Text written left of the end replaces the rest of the line.
    if (m_back > 0) {
        eraseBack(m_back);
        m_back = 0;
    }
    m_piece.text.append(run);
    m_lineLen += run.size();
}

void TerminalDecoder::takeControl(char16_t c)
{
    if (!m_options.ctrlVisible) {
        if (c == kBackspace && m_back < m_lineLen)
            ++m_back;
        return;
    }
    TextStyle style = m_style;
    style.set(TextStyle::Control, true);
    if (c < 0x20) {
        const char16_t symbol = char16_t(0x2400 + c);
        takeStyled(QStringView(&symbol, 1), style);
    } else if (c == 0x7F) {
        takeStyled(u"\u2421", style);
    } else {
        takeStyled(hexByte(quint8(c)), style);
    }
}

void TerminalDecoder::takeTab()
{
    const qsizetype n = kTabWidth - (m_lineLen - m_back) % kTabWidth;
    if (m_back >= n) {
        m_back -= n;
        return;
    }
    spaces(n - m_back);
}

void TerminalDecoder::spaces(qsizetype n)
{
    // The cursor moves past the end of the line: what lies before it stays.
    m_back = 0;
    m_piece.text.append(QString(n, u' '));
    m_lineLen += n;
}

void TerminalDecoder::takeStyled(QStringView text, const TextStyle &style)
{
    if (m_back > 0) {
        eraseBack(m_back);
        m_back = 0;
    }
    closeRun();
    const qsizetype start = m_piece.text.size();
    m_piece.text.append(text);
    m_lineLen += text.size();
    addSpan(start, m_piece.text.size(), style);
    m_runStart = m_piece.text.size();
}

void TerminalDecoder::breakLine(QStringView lineBreak)
{
    m_piece.text.append(lineBreak);
    m_lineLen = 0;
    m_back = 0;
    m_lineStart = m_piece.text.size();
}

void TerminalDecoder::resolveCr()
{
    // A CR the next character did not make an erase: a line end, unless the line is empty
    // (at column 0 a CR does nothing).
    m_crPending = false;
    if (m_lineLen > 0)
        breakLine(kCr);
}

void TerminalDecoder::sequenceDone()
{
    switch (m_parser.kind()) {
    case EscapeParser::Kind::Csi:
        if (!m_parser.isPrivate() && m_parser.intermediates().isEmpty())
            csi(m_parser.final(), m_parser.params());
        break;
    case EscapeParser::Kind::Escape:
        // ESC c: a full reset, of which the style is what shows.
        if (m_parser.final() == u'c' && m_parser.intermediates().isEmpty()) {
            closeRun();
            m_style = TextStyle();
        }
        break;
    case EscapeParser::Kind::String:
        break;
    }
}

void TerminalDecoder::csi(char16_t final, QStringView params)
{
    switch (final) {
    case u'm':
        closeRun();
        Sgr::apply(m_style, params);
        break;
    case u'K':
        eraseInLine(firstParam(params, 0));
        break;
    case u'D':
        if (!m_crPending)
            m_back = std::min<qsizetype>(m_back + std::max(firstParam(params, 1), 1), m_lineLen);
        break;
    case u'C':
        moveRight(std::max(firstParam(params, 1), 1));
        break;
    case u'G':
        toColumn(std::max(firstParam(params, 1), 1) - 1);
        break;
    case u'P':
    case u'X':
        // Deleting or blanking at the cursor: the rest of the line goes.
        if (std::exchange(m_crPending, false))
            m_back = m_lineLen;
        eraseBack(m_back);
        m_back = 0;
        break;
    default:
        break;
    }
}

void TerminalDecoder::eraseInLine(int mode)
{
    if (mode != 0 && mode != 2)
        return;
    // After a lone CR, or for the whole line: the line starts over (a progress line).
    if (std::exchange(m_crPending, false) || mode == 2)
        m_back = m_lineLen;
    eraseBack(m_back);
    m_back = 0;
}

void TerminalDecoder::moveRight(qsizetype n)
{
    if (std::exchange(m_crPending, false))
        m_back = m_lineLen;
    if (n <= m_back)
        m_back -= n;
    else
        spaces(n - m_back);
}

void TerminalDecoder::toColumn(qsizetype column)
{
    m_crPending = false;
    if (column <= m_lineLen)
        m_back = m_lineLen - column;
    else
        spaces(column - m_lineLen);
}

void TerminalDecoder::eraseBack(qsizetype n)
{
    n = std::min(n, m_lineLen);
    if (n <= 0)
        return;
    closeRun();
    // What this piece holds of the line goes from it; the rest is taken back from the view.
    const qsizetype inPiece = m_piece.text.size() - m_lineStart;
    chopPiece(std::min(n, inPiece));
    if (n > inPiece)
        m_piece.retract += n - inPiece;
    m_lineLen -= n;
}

void TerminalDecoder::chopPiece(qsizetype n)
{
    if (n <= 0)
        return;
    m_piece.text.chop(n);
    const qsizetype size = m_piece.text.size();
    QList<StyleSpan> &spans = m_piece.spans;
    while (!spans.isEmpty() && spans.last().start >= size)
        spans.removeLast();
    if (!spans.isEmpty() && spans.last().end > size)
        spans.last().end = size;
    m_runStart = std::min(m_runStart, size);
}

void TerminalDecoder::closeRun()
{
    const qsizetype end = m_piece.text.size();
    if (end > m_runStart && !m_style.isPlain())
        addSpan(m_runStart, end, m_style);
    m_runStart = end;
}

void TerminalDecoder::addSpan(qsizetype start, qsizetype end, const TextStyle &style)
{
    QList<StyleSpan> &spans = m_piece.spans;
    if (!spans.isEmpty() && spans.last().end == start && spans.last().style == style)
        spans.last().end = end;
    else
        spans.append(StyleSpan{start, end, style});
}

void TerminalDecoder::cut(qsizetype from, qsizetype to)
{
    if (to <= from || !m_options.ansiStrip)
        return;
    if (!m_cuts.isEmpty() && m_cuts.last().second >= from)
        m_cuts.last().second = std::max(m_cuts.last().second, to);
    else
        m_cuts.append({from, to});
}

void TerminalDecoder::cutsOfFileParser(QStringView text)
{
    // ANSI off: the sequences the file leaves out are found apart from the view.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!m_fileParser.active() && c != kEsc)
            continue;
        if (!m_fileParser.active())
            start = i;
        switch (m_fileParser.feed(c)) {
        case EscapeParser::Result::Consumed:
            break;
        case EscapeParser::Result::Done:
            cut(start, i + 1);
            break;
        case EscapeParser::Result::Rejected:
            cut(start, i);
            --i;
            break;
        }
    }
    if (m_fileParser.active())
        cut(start, text.size());
}

QString TerminalDecoder::fileText(const QString &decoded)
{
    if (m_options.ansiStrip && !m_options.ansi)
        cutsOfFileParser(decoded);
    const bool strip = m_options.ansiStrip && !m_cuts.isEmpty();
    if (!strip && !m_sawMarker)
        return decoded;
    QString out;
    out.reserve(decoded.size());
    qsizetype from = 0;
    auto keep = [&](qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = decoded[i].unicode();
            const bool pair = i > 0 && QChar::isHighSurrogate(decoded[i - 1].unicode());
            if (CharsetDecoder::isMarker(c) && !pair)
                out.append(hexByte(CharsetDecoder::markerByte(c)));
            else
                out.append(QChar(c));
        }
    };
    if (strip) {
        for (const auto &[cutFrom, cutTo] : m_cuts) {
            keep(cutFrom);
            from = cutTo;
        }
    }
    keep(decoded.size());
    return out;
}
