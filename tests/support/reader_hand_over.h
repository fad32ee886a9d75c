#pragma once

#include <QtGlobal>

class Com;
class ComDriver;

// For tests that look into a driver's framer while a gap that never ends holds the frame: a
// port's reader normally keeps what it reads until the gap after it has passed (or the frame
// bound is near); after atOnce() (on an open port) it hands every chunk over at once, so the
// framer's buffer shows everything that has arrived. The Com forms do the same with an
// entry's driver, on the entry's port thread.
class ReaderHandOver {
public:
    ReaderHandOver() = delete;

    static void atOnce(ComDriver &driver);
    static void atOnce(Com &com);
    // The bytes waiting in the entry's framer.
    static qsizetype buffered(Com &com);
    // Hands on what the entry's framer holds as a frame.
    static void flush(Com &com);
};
