#pragma once

class ComDriver;

// For tests that look into a driver's framer while a gap that never ends holds the frame: a
// port's reader normally keeps what it reads until the gap after it has passed (or the frame
// bound is near); after atOnce() (on an open port) it hands every chunk over at once, so the
// framer's buffer shows everything that has arrived.
class ReaderHandOver {
public:
    ReaderHandOver() = delete;

    static void atOnce(ComDriver &driver);
};
