#include "ui/selection_bytes.h"

#include "vl_lib/com/entry/display_line.h"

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
        pending = -1;
        for (qsizetype i = std::max(dataStart, from); i < std::min(dataEnd, to); ++i) {
            const QChar c = text[i];
            // The mark of a frame whose check did not match is the display's, not a byte.
            if (c == DisplayLine::kBadMark)
                continue;
            if (!format.hex) {
                bytes.append(static_cast<char>(c.unicode() & 0xff));
            } else if (!isHexDigit(c)) {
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
