#include "ui/selection_bytes.h"

#include "vl_lib/com/entry/display_line.h"
#include "vl_lib/text/charset_decoder.h"
#include "vl_lib/text/text_encoder.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    return (u | 0x20) - u'a' + 10;
}

// The length of the head "[time]", "[RECV:]", "[time SEND:]" ... that starts the line, with
// the mark of a frame whose check did not match before it ("✗ [RECV:]"), or 0.
qsizetype headLength(QStringView line)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^(\x{2717} )?\[(\d\d:\d\d:\d\d\.\d\d\d)?( ?(RECV|SEND):)?\])"));
    if (!line.startsWith(u'[') && !line.startsWith(DisplayLine::kBadMark))
        return 0;
    const QRegularExpressionMatch match =
        head.match(line.first(std::min<qsizetype>(line.size(), 34)));
    const qsizetype marked = match.capturedLength(1);
    return match.hasMatch() && match.capturedLength() > marked + 2 ? match.capturedLength() : 0;
}

bool isNote(QStringView line)
{
    return line.startsWith(u"*** ") && line.endsWith(u" ***");
}

qsizetype lineStartOf(QStringView text, qsizetype at)
{
    const qsizetype br = at > 0 ? text.first(at).lastIndexOf(u'\n') : -1;
    return br + 1;
}

// A position inside a run of hex digits moved to the start of its pair.
qsizetype pairStart(QStringView text, qsizetype at)
{
    qsizetype run = at;
    while (run > 0 && isHexDigit(text[run - 1]))
        --run;
    return at < text.size() && isHexDigit(text[at]) ? run + (at - run) / 2 * 2 : at;
}

// An end inside a pair moved past it.
qsizetype pairEnd(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size() || !isHexDigit(text[at - 1]) || !isHexDigit(text[at]))
        return at;
    const qsizetype start = pairStart(text, at - 1);
    return std::min<qsizetype>(start + 2, text.size());
}

// The control byte a symbol of the display stands for (␀ to ␟, ␡), or -1.
int controlOf(char16_t c)
{
    if (c >= 0x2400 && c <= 0x241F)
        return c - 0x2400;
    return c == 0x2421 ? 0x7F : -1;
}

// Appends the bytes of run in the encoding; a character it cannot carry (one that no
// received byte can have made) is left out.
void appendEncoded(QStringView run, TextEncoding::Kind kind, QByteArray &out)
{
    if (run.isEmpty())
        return;
    const TextEncoder::Result whole = TextEncoder::encode(run, kind);
    if (!whole.refused()) {
        out += whole.bytes;
        return;
    }
    for (qsizetype i = 0; i < run.size(); ++i) {
        const bool pair = run[i].isHighSurrogate() && i + 1 < run.size();
        const TextEncoder::Result one = TextEncoder::encode(run.sliced(i, pair ? 2 : 1), kind);
        if (!one.refused())
            out += one.bytes;
        i += pair ? 1 : 0;
    }
}

// Appends the bytes that the decoded text shows: characters in the encoding, markers of
// invalid bytes as those bytes, control symbols as their control bytes.
void appendText(QStringView text, const SelectionBytes::Format &format, QByteArray &out)
{
    qsizetype runStart = 0;
    const auto byte = [&](qsizetype at, int value) {
        appendEncoded(text.sliced(runStart, at - runStart), format.encoding, out);
        if (value >= 0)
            out.append(static_cast<char>(value));
        runStart = at + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c == DisplayLine::kBadMark) {
            // The mark of a frame whose check did not match is the display's, not a byte.
            byte(i, -1);
        } else if (CharsetDecoder::isMarker(c)) {
            byte(i, CharsetDecoder::markerByte(c));
        } else if (format.controlSymbols && controlOf(c) >= 0) {
            byte(i, controlOf(c));
        }
    }
    appendEncoded(text.sliced(runStart), format.encoding, out);
}

} // namespace

QByteArray SelectionBytes::of(QStringView text, qsizetype from, qsizetype to, Format format)
{
    if (from > to)
        std::swap(from, to);
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, 0, text.size());
    if (format.hex) {
        from = pairStart(text, from);
        to = pairEnd(text, to);
    } else {
        // Never half a character of two UTF-16 units.
        if (from > 0 && from < text.size() && text[from].isLowSurrogate() &&
            text[from - 1].isHighSurrogate())
            --from;
        if (to > 0 && to < text.size() && text[to - 1].isHighSurrogate() &&
            text[to].isLowSurrogate())
            ++to;
    }
    QByteArray bytes;
    int pending = -1; // the first digit of a pair
    for (qsizetype lineStart = lineStartOf(text, from); lineStart < to;) {
        const qsizetype br = text.indexOf(u'\n', lineStart);
        const qsizetype lineEnd = br < 0 ? text.size() : br;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        const qsizetype next = br < 0 ? text.size() : br + 1;
        if (isNote(line)) {
            lineStart = next;
            continue;
        }
        // With heads, the line feed before the next frame's head (or at the end) is the
        // display's own; any other one is a received byte.
        const bool ownBreak =
            format.heads && br >= 0 && (next == text.size() || headLength(text.sliced(next)) > 0);
        const qsizetype dataStart = lineStart + (format.heads ? headLength(line) : 0);
        const qsizetype dataEnd = br < 0 || ownBreak ? lineEnd : next;
        const qsizetype start = std::max(dataStart, from);
        const qsizetype end = std::min(dataEnd, to);
        if (!format.hex) {
            if (start < end)
                appendText(text.sliced(start, end - start), format, bytes);
            lineStart = next;
            continue;
        }
        pending = -1;
        for (qsizetype i = start; i < end; ++i) {
            const QChar c = text[i];
            // The mark of a frame whose check did not match is the display's, not a byte.
            if (c == DisplayLine::kBadMark)
                continue;
            if (!isHexDigit(c)) {
                pending = -1;
            } else if (pending < 0) {
                pending = hexValue(c);
            } else {
                bytes.append(static_cast<char>(pending << 4 | hexValue(c)));
                pending = -1;
            }
        }
        lineStart = next;
    }
    return bytes;
}
