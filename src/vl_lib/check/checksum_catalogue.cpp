#include "vl_lib/check/checksum_catalogue.h"

#include <boost/crc.hpp>

#include <vector>

namespace {

// The parameters of a CRC as the catalogue of parametrised CRC algorithms writes them.
struct CrcParams {
    std::size_t width;
    quint32 poly;
    quint32 init;
    bool refIn;
    bool refOut;
    quint32 xorOut;
};

template <CrcParams P> quint32 crcOf(const uchar *data, qsizetype size)
{
    boost::crc_optimal<P.width, P.poly, P.init, P.xorOut, P.refIn, P.refOut> crc;
    crc.process_bytes(data, std::size_t(size));
    return quint32(crc.checksum());
}

template <CrcParams P> Checksum crc(const char *name, const QStringList &aliases, quint32 check)
{
    return Checksum{QString::fromLatin1(name),
                    aliases,
                    Checksum::Kind::Crc,
                    int(P.width),
                    P.poly,
                    P.init,
                    P.refIn,
                    P.refOut,
                    P.xorOut,
                    check,
                    &crcOf<P>};
}

Checksum sum(const char *name, const QStringList &aliases, quint32 check, Checksum::Compute compute)
{
    return Checksum{QString::fromLatin1(name),
                    aliases,
                    Checksum::Kind::Sum,
                    8,
                    0,
                    0,
                    false,
                    false,
                    0,
                    check,
                    compute};
}

quint32 sum8(const uchar *data, qsizetype size)
{
    quint32 total = 0;
    for (qsizetype i = 0; i < size; ++i)
        total += data[i];
    return total & 0xff;
}

// The two's complement of the 8-bit sum: the sum of the bytes and the check is 0.
quint32 sum8Negated(const uchar *data, qsizetype size)
{
    return (0x100 - sum8(data, size)) & 0xff;
}

quint32 xor8(const uchar *data, qsizetype size)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < size; ++i)
        value ^= data[i];
    return value;
}

const std::vector<Checksum> &catalogue()
{
    // Check values: the sums worked out by hand (0x31 + ... + 0x39 = 0x1dd), the CRCs as the
    // catalogue publishes them.
    static const std::vector<Checksum> list{
        sum("SUM8", {}, 0xdd, &sum8),
        sum("SUM8-NEG", {}, 0x23, &sum8Negated),
        sum("XOR8", {QStringLiteral("BCC")}, 0x31, &xor8),
        // Modbus ASCII's LRC: the two's complement of the 8-bit sum of the message's bytes
        // (the same value as SUM8-NEG; Modbus ASCII writes it as two hex digits).
        sum("LRC", {}, 0x23, &sum8Negated),
        crc<CrcParams{8, 0x07, 0x00, false, false, 0x00}>("CRC-8/SMBUS", {QStringLiteral("CRC-8")},
                                                          0xf4),
        crc<CrcParams{8, 0x31, 0x00, true, true, 0x00}>(
            "CRC-8/MAXIM-DOW", {QStringLiteral("CRC-8/MAXIM"), QStringLiteral("DOW-CRC")}, 0xa1),
        crc<CrcParams{16, 0x8005, 0xffff, true, true, 0x0000}>("CRC-16/MODBUS", {}, 0x4b37),
        crc<CrcParams{16, 0x1021, 0xffff, false, false, 0x0000}>(
            "CRC-16/CCITT-FALSE",
            {QStringLiteral("CRC-16/IBM-3740"), QStringLiteral("CRC-16/AUTOSAR")}, 0x29b1),
        crc<CrcParams{16, 0x1021, 0x0000, false, false, 0x0000}>(
            "CRC-16/XMODEM", {QStringLiteral("CRC-16/ACORN"), QStringLiteral("CRC-16/LTE")},
            0x31c3),
        crc<CrcParams{16, 0x1021, 0x0000, true, true, 0x0000}>(
            "CRC-16/KERMIT", {QStringLiteral("CRC-16/CCITT"), QStringLiteral("CRC-16/CCITT-TRUE")},
            0x2189),
        crc<CrcParams{16, 0x1021, 0xffff, true, true, 0xffff}>(
            "CRC-16/X-25", {QStringLiteral("CRC-16/IBM-SDLC"), QStringLiteral("CRC-16/ISO-HDLC")},
            0x906e),
        crc<CrcParams{16, 0x8005, 0xffff, true, true, 0xffff}>("CRC-16/USB", {}, 0xb4c8),
        crc<CrcParams{32, 0x04c11db7, 0xffffffff, true, true, 0xffffffff}>(
            "CRC-32", {QStringLiteral("CRC-32/ISO-HDLC")}, 0xcbf43926),
        crc<CrcParams{32, 0x1edc6f41, 0xffffffff, true, true, 0xffffffff}>(
            "CRC-32C", {QStringLiteral("CRC-32/ISCSI"), QStringLiteral("CRC-32/CASTAGNOLI")},
            0xe3069283),
        crc<CrcParams{32, 0x04c11db7, 0xffffffff, false, false, 0x00000000}>("CRC-32/MPEG-2", {},
                                                                             0x0376e6e7),
    };
    return list;
}

} // namespace

std::span<const Checksum> ChecksumCatalogue::all()
{
    return catalogue();
}

const Checksum *ChecksumCatalogue::find(QStringView name)
{
    for (const Checksum &algorithm : catalogue()) {
        if (algorithm.name == name || algorithm.aliases.contains(name))
            return &algorithm;
    }
    return nullptr;
}

QStringList ChecksumCatalogue::names()
{
    QStringList list;
    for (const Checksum &algorithm : catalogue())
        list.append(algorithm.name);
    return list;
}
