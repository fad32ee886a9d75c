#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Frames written one per line, as a frames file holds them (for replaying recorded traffic
// through auto-reply rules).
//
// Hex lines hold bytes as hex digits separated by blanks: "01 03 00 00 00 0A C5 CD" (either
// case; a piece may also hold several bytes, "0103", as long as it has an even number of
// digits). Blank lines and lines starting with "#" are skipped.
//
// Text lines are sent as they read, one byte per character, as a text send does: so a
// receive file's plain lines read back as the bytes received. Characters beyond U+00FF have
// no single byte and are refused. Empty lines are skipped (a frame is never empty).
//
// Line ends are "\n" or "\r\n"; the line break itself is never part of a frame.
class FrameLines {
public:
    enum class Format { Hex, Text };

    struct Parsed {
        QList<QByteArray> frames;
        // The 1-based line of each frame.
        QList<int> lines;
        // The first line that could not be read (1-based), 0 when all could; then frames
        // holds the frames before it.
        int errorLine = 0;
        // What is wrong with that line, in the program's language.
        QString error;

        bool ok() const { return errorLine == 0; }
    };

    FrameLines() = delete;

    // Reads the frames of text (a file's content as UTF-8 text).
    static Parsed parse(const QString &text, Format format);
    // One hex line's bytes; absent with *problem when it is malformed. An empty result for
    // a blank line.
    static std::optional<QByteArray> hexLine(const QString &line, QString *problem);
    // One text line's bytes; absent with *problem when a character has no single byte.
    static std::optional<QByteArray> textLine(const QString &line, QString *problem);
};
