#include "vl_lib/eutil.h"

#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <random>
#include <system_error>

namespace {

// Reads one piece as a signed hex integer, clamped to 0..255. Returns -1 when the
// piece is not a hex number. Any number of digits is accepted: once the value passes
// 255 it stays clamped, so long pieces cannot overflow.
int readHexPiece(QStringView piece)
{
    piece = piece.trimmed();
    bool negative = false;
    if (!piece.isEmpty() && (piece.front() == u'+' || piece.front() == u'-')) {
        negative = piece.front() == u'-';
        piece = piece.mid(1);
    }
    if (piece.isEmpty())
        return -1;
    int value = 0;
    for (QChar c : piece) {
        const int digit = EUtil::hexDigit(c);
        if (digit < 0)
            return -1;
        if (value <= 255)
            value = value * 16 + digit;
    }
    // Negative values clamp to 0, values above 255 to 255.
    return negative ? 0 : std::min(value, 255);
}

} // namespace

QList<int> EUtil::hexStr2Hex(const QString &text)
{
    QList<int> result;
    for (QStringView piece : QStringView(text).split(u' ')) {
        const int value = readHexPiece(piece);
        if (value >= 0)
            result.append(value);
    }
    return result;
}

QString EUtil::toHexString(const QList<int> &values)
{
    QString out;
    out.reserve(values.size() * 3);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += u' ';
        out += QStringLiteral("%1").arg(values[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString EUtil::hexStr2String(const QString &text)
{
    QString out;
    for (int v : hexStr2Hex(text))
        out += QChar(char16_t(v));
    return out;
}

QString EUtil::string2HexStr(const QString &text)
{
    return toHexString(codeUnits(text));
}

QList<int> EUtil::codeUnits(const QString &text)
{
    QList<int> values;
    values.reserve(text.size());
    for (QChar c : text)
        values.append(c.unicode());
    return values;
}

QString EUtil::dateTimeToStringTimeMs()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString EUtil::dateTimeToStringDay()
{
    const QDate d = QDate::currentDate();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString EUtil::uuidStr(int length)
{
    // One generator seeded once from the system's entropy source: reseeding from the
    // clock for every draw would repeat values within the same clock tick.
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 254);
    QString out;
    for (int i = 0; i < length / 2; ++i)
        out += QStringLiteral("%1").arg(draw(generator), 2, 16, QLatin1Char('0'));
    return out;
}

qint64 EUtil::stringToInt(const QString &text)
{
    QStringView rest(text);
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest = rest.mid(1);
    if (rest.isEmpty())
        return 0;
    for (QChar c : rest) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok);
    if (!ok)
        return 0; // too many digits for a 64-bit integer
    return negative ? -value : value;
}

QStringList EUtil::trimSplit(const QString &text, const QString &separator)
{
    QStringList pieces = text.split(separator);
    for (QString &piece : pieces)
        piece = piece.trimmed();
    return pieces;
}

void EUtil::cleanFile(const QString &path)
{
    // Only a regular file is emptied, and nothing blocks on a FIFO at the path.
    QFile file;
    QString reason;
    if (!OutsideFile::openForAppend(file, path, true, &reason))
        throw VlError(QStringLiteral("cannot empty %1: %2").arg(path, reason));
}

void EUtil::pathCreate(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    // With the system's reason ("Not a directory", "Permission denied"), which QDir keeps
    // to itself.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                        error);
    if (error || !QFileInfo(path).isDir())
        throw VlError(QStringLiteral("cannot create directory %1: %2")
                          .arg(path, error ? QString::fromLocal8Bit(error.message())
                                           : QStringLiteral("it is not a directory")));
}

int EUtil::hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QByteArray EUtil::lowBytes(const QList<int> &values)
{
    QByteArray bytes(values.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes[i] = static_cast<char>(values[i] & 0xff);
    return bytes;
}
