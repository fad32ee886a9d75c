#include "vl_lib/plot/plot_line_parser.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Letters, '_' and every byte of a UTF-8 sequence start words (names may be in any script).
bool isLetter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

bool isWordChar(char c)
{
    return isLetter(c) || isDigit(c);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Full-width punctuation of Chinese input ("，" "：" "；" "＝", UTF-8 EF BC xx) read as its
// ASCII twin; 0 for anything else.
char fullWidth(QByteArrayView s, qsizetype i)
{
    if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xEF ||
        static_cast<unsigned char>(s[i + 1]) != 0xBC)
        return 0;
    switch (static_cast<unsigned char>(s[i + 2])) {
    case 0x8C:
        return ',';
    case 0x9A:
        return ':';
    case 0x9B:
        return ';';
    case 0x9D:
        return '=';
    default:
        return 0;
    }
}

// The character at i with full-width punctuation folded, and its length in bytes.
char charAt(QByteArrayView s, qsizetype i, qsizetype *length)
{
    if (const char folded = fullWidth(s, i)) {
        *length = 3;
        return folded;
    }
    *length = 1;
    return s[i];
}

// The end of a terminal colour sequence (ESC [ parameters final byte) starting at i.
qsizetype escapeEnd(QByteArrayView s, qsizetype i)
{
    qsizetype j = i + 2;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
           static_cast<unsigned char>(s[j]) <= 0x3F)
        ++j;
    return j < s.size() ? j + 1 : j;
}

// Text is anything without control characters other than tabs, line ends and colour
// sequences.
bool isText(QByteArrayView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned char>(s[i]);
        if (u >= 0x20 && u != 0x7F)
            continue;
        if (u == '\t' || u == '\r' || u == '\n')
            continue;
        if (u == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            i = escapeEnd(s, i) - 1;
            continue;
        }
        return false;
    }
    return true;
}

bool startsNumber(QByteArrayView s, qsizetype i)
{
    // Inside a word or a dotted group nothing starts.
    const bool afterPunctuation = i >= 3 && fullWidth(s, i - 3);
    if (i > 0 && !afterPunctuation && (isWordChar(s[i - 1]) || s[i - 1] == '.'))
        return false;
    auto digitAt = [&](qsizetype k) { return k < s.size() && isDigit(s[k]); };
    const char c = s[i];
    if (c == '+' || c == '-')
        return digitAt(i + 1) || (i + 1 < s.size() && s[i + 1] == '.' && digitAt(i + 2));
    return isDigit(c) || (c == '.' && digitAt(i + 1));
}

qsizetype skipWhile(QByteArrayView s, qsizetype i, bool (*keep)(char))
{
    while (i < s.size() && keep(s[i]))
        ++i;
    return i;
}

// The end of a word's run of name characters (full-width punctuation ends it).
qsizetype wordEnd(QByteArrayView s, qsizetype i)
{
    while (i < s.size() && isWordChar(s[i]) && !fullWidth(s, i))
        ++i;
    return i;
}

const QString &positionName(int position)
{
    static const QList<QString> names = [] {
        QList<QString> list;
        for (int i = 1; i <= PlotLineParser::maxValues; ++i)
            list.append(QString::number(i));
        return list;
    }();
    return names.at(position - 1);
}

} // namespace

QList<PlotValue> PlotLineParser::parse(QByteArrayView s)
{
    QList<PlotValue> values;
    if (!isText(s))
        return values;
    QByteArrayView pendingName;
    int position = 0;
    qsizetype i = 0;
    while (i < s.size() && position < maxValues) {
        qsizetype length = 1;
        const char c = charAt(s, i, &length);
        if (c == 0x1B) {
            i = escapeEnd(s, i);
            pendingName = {};
        } else if (startsNumber(s, i)) {
            const char *begin = s.data() + i + (c == '+' ? 1 : 0);
            double value = 0;
            const auto [end, error] =
                std::from_chars(begin, s.data() + s.size(), value, std::chars_format::general);
            const qsizetype next = end - s.data();
            const bool dotted = next + 1 < s.size() && s[next] == '.' && isDigit(s[next + 1]);
            const bool hex = end - begin == 1 && *begin == '0' && next + 1 < s.size() &&
                             (s[next] == 'x' || s[next] == 'X');
            if (dotted || hex) {
                // An address, a version or a hexadecimal literal: no number at all.
                i = dotted ? skipWhile(s, next, [](char d) { return isDigit(d) || d == '.'; })
                           : wordEnd(s, next);
                pendingName = {};
                continue;
            }
            ++position;
            if (error == std::errc() && std::isfinite(value)) {
                values.append(PlotValue{pendingName.isEmpty() ? positionName(position)
                                                              : QString::fromUtf8(pendingName),
                                        value});
            }
            pendingName = {};
            i = next;
        } else if (isLetter(c) && length == 1) {
            const qsizetype end = wordEnd(s, i);
            qsizetype k = skipWhile(s, end, isSpace);
            qsizetype markLength = 1;
            const char mark = k < s.size() ? charAt(s, k, &markLength) : 0;
            if ((mark == '=' || mark == ':') && end - i <= maxNameLength) {
                pendingName = s.sliced(i, end - i);
                k += markLength;
                // "a := 1", "a == 1"
                while (k < s.size() && (s[k] == '=' || s[k] == ':'))
                    ++k;
                i = k;
            } else {
                pendingName = {};
                i = end;
            }
        } else {
            // Spaces keep a name for the number after them; other separators drop it.
            if (!isSpace(c))
                pendingName = {};
            i += length;
        }
    }
    return values;
}
