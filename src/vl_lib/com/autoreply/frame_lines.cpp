/*
 * Turns frame text into byte frames, one line at a time. parse splits on "\n", drops a trailing
 * "\r" and hands each line to hexLine or textLine by format. It stops at the first line either
 * refuses, keeping the frames before it. hexLine splits a line on spaces and tabs, and appendPiece
 * turns each piece into bytes.
 */
#include "vl_lib/com/autoreply/frame_lines.h"

#include "vl_lib/eutil.h"

#include <QCoreApplication>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The bytes of one piece of hex digits: one or two digits, or an even number of them.
bool appendPiece(QStringView piece, QByteArray &bytes)
{
    // "5" gives 05 and "0103" gives 01 03, but "123" is refused because its digits cannot be
    // paired.
    if (piece.size() > 2 && piece.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < piece.size(); i += 2) {
        const int high = EUtil::hexDigit(piece[i]);
        // A one-digit piece has no low digit; 0 stands in only so the check below passes, and the
        // byte is built from high alone.
        const int low = i + 1 < piece.size() ? EUtil::hexDigit(piece[i + 1]) : 0;
        if (high < 0 || low < 0)
            return false;
        // A single digit is the byte's value ("5" is 05).
        bytes.append(char(i + 1 < piece.size() ? high << 4 | low : high));
    }
    return true;
}

} // namespace

std::optional<QByteArray> FrameLines::hexLine(const QString &line, QString *problem)
{
    QByteArray bytes;
    qsizetype i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        const QStringView piece = QStringView(line).mid(i, end - i);
        // Any non-hex character or odd-length piece refuses the whole line; problem must point to
        // a string.
        if (!appendPiece(piece, bytes)) {
            *problem = QCoreApplication::translate(
                           "FrameLines", "“%1”不是十六进制字节 (每个字节两位十六进制数字, "
                                         "字节之间用空格隔开)")
                           .arg(piece.toString());
            return std::nullopt;
        }
        i = end;
    }
    return bytes;
}

std::optional<QByteArray> FrameLines::textLine(const QString &line, QString *problem)
{
    // Sized for one byte per UTF-16 unit; every slot is written before a successful return.
    QByteArray bytes(line.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i].unicode();
        // Units up to 0xFF are the byte itself (Latin-1). A character outside the BMP is a
        // surrogate pair, and the message shows both halves.
        if (unit > 0xff) {
            *problem = QCoreApplication::translate("FrameLines",
                                                   "字符“%1”不是单个字节, 这样的帧请写成十六进制")
                           .arg(line.mid(i, line[i].isHighSurrogate() ? 2 : 1));
            return std::nullopt;
        }
        bytes[i] = char(unit);
    }
    return bytes;
}

FrameLines::Parsed FrameLines::parse(const QString &text, Format format)
{
    Parsed parsed;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Comments exist only in hex; in text format a line starting with '#' is a frame. Leading
        // blanks before the '#' are allowed.
        if (format == Format::Hex && line.trimmed().startsWith(u'#'))
            continue;
        QString problem;
        const std::optional<QByteArray> frame =
            format == Format::Hex ? hexLine(line, &problem) : textLine(line, &problem);
        if (!frame) {
            parsed.errorLine = int(n + 1);
            parsed.error = problem;
            return parsed;
        }
        // A blank line gives an empty frame and is skipped, but n still counts it, so lines keeps
        // the file's own line numbers.
        if (frame->isEmpty())
            continue;
        parsed.frames.append(*frame);
        parsed.lines.append(int(n + 1));
    }
    return parsed;
}
