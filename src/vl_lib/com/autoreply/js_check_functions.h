#pragma once

struct JSContext;

// The checksum functions a script's parse can call, as globals of its context:
// crc16modbus(bytes), crc32(bytes) and checksum(name, bytes) with any name of the checksum
// catalogue ("CRC-16/XMODEM", "SUM8", ...). bytes is an array of numbers as parse receives its
// frame; whole numbers count with their low 8 bits, as reply numbers do. Each returns the check
// value as a number. A missing or wrong argument throws a TypeError, an unknown name a
// RangeError listing the known ones. The globals are writable, so a script may define its own
// function of the same name.
class JsCheckFunctions {
public:
    JsCheckFunctions() = delete;

    // False when the context could not take them (out of memory).
    static bool install(JSContext *ctx);
};
