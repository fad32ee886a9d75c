#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Conversions between hex text, text and bytes, time stamps, ids, typed numbers and
// small file-system preparations. Stateless: every function is static.
//
// Hex text writes each byte as lowercase hex digits, bytes separated by single spaces
// ("01 a0 ff"). On input every piece between single spaces is read on its own.
class EUtil {
public:
    EUtil() = delete;

    // Pieces split at every single space, each read as a signed base-16 integer
    // (surrounding white space ignored, optional sign, no "0x"), clamped to 0..255.
    // Unreadable pieces are skipped.
    static QList<int> hexStr2Hex(const QString &text);
    // Lowercase hex, at least two digits per value, joined by single spaces.
    static QString toHexString(const QList<int> &values);
    // One character U+0000..U+00FF per byte of hexStr2Hex(text).
    static QString hexStr2String(const QString &text);
    // toHexString of the text's UTF-16 code units.
    static QString string2HexStr(const QString &text);
    // The UTF-16 code units of a text, one value each.
    static QList<int> codeUnits(const QString &text);
    // Each value reduced to its low 8 bits, as a port writes it.
    static QByteArray lowBytes(const QList<int> &values);
    // The value of a hex digit (either case), or -1 when the character is none.
    static int hexDigit(QChar c);

    // Current local time "HH:mm:ss.zzz" and date "yyyy-MM-dd".
    static QString dateTimeToStringTimeMs();
    static QString dateTimeToStringDay();

    // length / 2 random values in 0..254, each as two lowercase hex digits.
    static QString uuidStr(int length);

    // Optional leading "-", then decimal digits only; anything else reads as 0.
    static qint64 stringToInt(const QString &text);

    // Split at every separator, each piece trimmed; empty pieces kept.
    static QStringList trimSplit(const QString &text, const QString &separator);

    // Truncates the regular file at path to empty, or creates it empty. Throws VlError on
    // failure, also for a FIFO or a device at the path.
    static void cleanFile(const QString &path);
    // Creates the directory with its missing parents. Throws VlError on failure.
    static void pathCreate(const QString &path);
};
