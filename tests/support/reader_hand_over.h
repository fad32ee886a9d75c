#pragma once

class ComDriver;

// For tests that look into a driver's framer while a gap that never ends holds the frame: a
// port's reader normally keeps the later chunks of a frame until the framer's timer asks for
// them; after atOnce() it hands every chunk over at once, as it does the first byte of a
// frame, so the framer's buffer shows everything that has arrived.
class ReaderHandOver {
public:
    ReaderHandOver() = delete;

    static void atOnce(ComDriver &driver);
};
