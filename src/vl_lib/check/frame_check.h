#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

struct Checksum;

// A check that a frame carries at its end: the algorithm (a catalogue name, "" for none), the
// order of the check value's bytes, and the part of the frame it covers: from byte `from`
// (0 is the first) to the end, less the last `skipEnd` bytes.
//
// Appending puts the check value after the whole frame. Verifying reads the frame's last bytes
// as the check and applies the range to the bytes before them, so that a frame made by
// appending verifies with the same settings.
struct FrameCheck {
    QString algorithm{};
    // True: high byte first; false: low byte first.
    bool bigEndian = false;
    int from = 0;
    int skipEnd = 0;

    // A frame with its check appended, or why there is none (error set, in the program's
    // language).
    struct Appended {
        QByteArray frame;
        QString error;
    };
    enum class Verdict { Match, Mismatch, TooShort, Unknown };

    bool isSet() const { return !algorithm.isEmpty(); }
    // The catalogue's algorithm of that name, or null (none set, or a name it does not know).
    const Checksum *checksum() const;

    // The frame followed by its check; the frame as it is when no check is set. A name the
    // catalogue does not know, or a range that leaves no byte of the frame, is an error.
    Appended append(QByteArray frame) const;
    // Whether the frame's trailing check matches. TooShort: the frame is not longer than the
    // check and the range together; Unknown: no algorithm, or one the catalogue does not know.
    Verdict verify(QByteArrayView frame) const;

    // The catalogue's algorithms and byte orders whose value over all of the frame but its
    // last 1, 2 or 4 bytes equals those bytes (at least 2 bytes covered), in catalogue order,
    // high byte first after low byte first. One-byte checks appear once (byte order false).
    static QList<FrameCheck> matchesOf(QByteArrayView frame);

    // The check value as it goes on the wire.
    static QByteArray valueBytes(quint32 value, int bytes, bool bigEndian);

    bool operator==(const FrameCheck &) const = default;
};
