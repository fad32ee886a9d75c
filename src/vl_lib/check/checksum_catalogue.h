#pragma once

#include "vl_lib/check/checksum.h"

#include <QStringList>
#include <QStringView>

#include <span>

// The checksums and CRCs a frame can carry: SUM8, SUM8-NEG, XOR8, LRC, CRC-8/SMBUS,
// CRC-8/MAXIM-DOW, CRC-16/MODBUS, CRC-16/CCITT-FALSE, CRC-16/XMODEM, CRC-16/KERMIT,
// CRC-16/X-25, CRC-16/USB, CRC-32, CRC-32C and CRC-32/MPEG-2, in that order. The CRCs are
// Boost.CRC's, instantiated with each algorithm's parameters.
class ChecksumCatalogue {
public:
    ChecksumCatalogue() = delete;

    static std::span<const Checksum> all();
    // The algorithm of that name or alias (exact spelling), or null.
    static const Checksum *find(QStringView name);
    // The names, in catalogue order.
    static QStringList names();
};
