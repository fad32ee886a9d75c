#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What a few bytes (1 to 8, as selected in the receive view) read as: unsigned and signed
// integers of 8, 16, 32 and 64 bits, float32 and float64, each starting at the first byte, in
// both byte orders, and 32-bit values also with their two 16-bit words swapped, as Modbus
// devices send them (ABCD, DCBA, CDAB, BADC); plus the bits.
class ByteFields {
public:
    static constexpr int kMaxBytes = 8;

    enum class Type { UInt8, Int8, UInt16, Int16, UInt32, Int32, Float32, UInt64, Int64, Float64 };
    static constexpr Type kTypes[] = {Type::UInt8,  Type::Int8,   Type::UInt16,  Type::Int16,
                                      Type::UInt32, Type::Int32,  Type::Float32, Type::UInt64,
                                      Type::Int64,  Type::Float64};
    // Byte orders of a value: high byte first (ABCD) or low byte first (DCBA); for 32-bit
    // values also the words swapped: high byte first in each word, low word first (CDAB), and
    // low byte first in each word, high word first (BADC).
    enum class Order { HighFirst, LowFirst, HighFirstWordsSwapped, LowFirstWordsSwapped };

    // The first kMaxBytes of bytes are kept.
    explicit ByteFields(QByteArrayView bytes);

    const QByteArray &bytes() const { return m_bytes; }
    static int sizeOf(Type type);
    static bool isWordSwapped(Order order);
    // The type's name as the field view shows it: "uint16", "int32", "float32", ...
    static QString nameOf(Type type);
    // The bytes are enough for the type, and the order applies to it (word swaps: 32 bits).
    bool fits(Type type, Order order) const;

    // The type's bytes in that order as an unsigned number, or none when it does not fit.
    std::optional<quint64> raw(Type type, Order order) const;
    // The value as text: decimal integers, floats in their shortest form that reads back the
    // same ("3.14", "-0", "nan", "inf"); "" when it does not fit.
    QString text(Type type, Order order) const;
    // Each byte's bits, high bit first, bytes separated by spaces: "01000001 00000000".
    QString bitsText() const;
    // Lowercase hex pairs separated by spaces.
    QString hexText() const;

private:
    QByteArray m_bytes;
};
