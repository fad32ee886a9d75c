/*
 * Decodes the first few bytes of a buffer as typed numbers. The constructor keeps at most
 * kMaxBytes, and fits checks the size and the order. raw assembles the bytes into an unsigned
 * 64-bit value in the chosen order. text then reads that value as signed through signedOf or as a
 * float through bit_cast before formatting it. bitsText and hexText format every kept byte,
 * whatever the type.
 */
#include "vl_lib/fields/byte_fields.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

namespace {

// to_chars without a format gives the shortest text that reads back the same; an error gives an
// empty string.
template <typename Float> QString shortest(Float value)
{
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

// Sign extension of a value of the given size in bytes.
qint64 signedOf(quint64 raw, int size)
{
    // At full width the bits already are the two's-complement value.
    if (size == 8)
        return std::bit_cast<qint64>(raw);
    const quint64 sign = quint64(1) << (8 * size - 1);
    // Subtracts 2^(8*size) when the sign bit is set: for size 2, raw 0xFFFE has 0x8000 set and
    // gives 65534 - 65536 = -2.
    return raw & sign ? qint64(raw) - qint64(sign << 1) : qint64(raw);
}

} // namespace

ByteFields::ByteFields(QByteArrayView bytes)
    : m_bytes(bytes.first(qMin(bytes.size(), kMaxBytes)).toByteArray())
{
}

int ByteFields::sizeOf(Type type)
{
    switch (type) {
    case Type::UInt8:
    case Type::Int8:
        return 1;
    case Type::UInt16:
    case Type::Int16:
        return 2;
    case Type::UInt32:
    case Type::Int32:
    case Type::Float32:
        return 4;
    case Type::UInt64:
    case Type::Int64:
    case Type::Float64:
        return 8;
    }
    // Reached only for a value outside the enum, which is counted as the widest size.
    return 8;
}

bool ByteFields::isWordSwapped(Order order)
{
    return order == Order::HighFirstWordsSwapped || order == Order::LowFirstWordsSwapped;
}

QString ByteFields::nameOf(Type type)
{
    static const char *const names[] = {"uint8", "int8",    "uint16", "int16", "uint32",
                                        "int32", "float32", "uint64", "int64", "float64"};
    // Indexed by the enum's underlying value, so the names must follow the declaration order of
    // Type.
    return QString::fromLatin1(names[int(type)]);
}

bool ByteFields::fits(Type type, Order order) const
{
    const int size = sizeOf(type);
    // Word swaps are defined only for 4 bytes, so 16- and 64-bit types refuse them.
    return size <= m_bytes.size() && (!isWordSwapped(order) || size == 4);
}

std::optional<quint64> ByteFields::raw(Type type, Order order) const
{
    if (!fits(type, order))
        return std::nullopt;
    const int size = sizeOf(type);
    // The positions of the bytes from the value's high byte to its low byte.
    auto at = [&](int i) {
        switch (order) {
        case Order::HighFirst:
            return i;
        case Order::LowFirst:
            return size - 1 - i;
        case Order::HighFirstWordsSwapped: // CDAB
            // For bytes 11 22 33 44, at gives 2,3,0,1, so the value is 0x33441122.
            return (i + 2) % 4;
        case Order::LowFirstWordsSwapped: // BADC
            // For the same bytes, at gives 1,0,3,2, so the value is 0x22114433.
            return i ^ 1;
        }
        return i;
    };
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<uchar>(m_bytes[at(i)]);
    return value;
}

QString ByteFields::text(Type type, Order order) const
{
    const std::optional<quint64> value = raw(type, order);
    if (!value)
        return {};
    switch (type) {
    case Type::UInt8:
    case Type::UInt16:
    case Type::UInt32:
    case Type::UInt64:
        return QString::number(*value);
    case Type::Int8:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return QString::number(signedOf(*value, sizeOf(type)));
    case Type::Float32:
        // The value is narrowed to 32 bits first, because bit_cast needs source and target of
        // equal size.
        return shortest(std::bit_cast<float>(std::uint32_t(*value)));
    case Type::Float64:
        return shortest(std::bit_cast<double>(std::uint64_t(*value)));
    }
    return {};
}

QString ByteFields::bitsText() const
{
    QString out;
    for (qsizetype i = 0; i < m_bytes.size(); ++i) {
        if (i > 0)
            out += u' ';
        // Each byte is printed as eight zero-padded binary digits; the uchar cast keeps high bytes
        // from formatting as negative.
        out += QStringLiteral("%1").arg(static_cast<uchar>(m_bytes[i]), 8, 2, QLatin1Char('0'));
    }
    return out;
}

QString ByteFields::hexText() const
{
    return QString::fromLatin1(m_bytes.toHex(' '));
}
