#pragma once

#include "vl_lib/com/autoreply/frame_lines.h"

#include <QString>

#include <optional>

// The frames a user tries auto-reply rules with in the script workbench: read from files,
// and kept per auto-reply list between runs of the program.
class BenchFrames {
public:
    // The frames as the user edits them: one frame per line, in a format.
    struct Text {
        QString text;
        FrameLines::Format format = FrameLines::Format::Hex;
    };

    // Kept text beyond this many characters is cut at the last whole line before it.
    static constexpr qsizetype kMaxKept = 1024 * 1024;

    BenchFrames() = delete;

    // The frames of a file's text. A receive file gives its received lines ("[... RECV:]"
    // heads; hex when every one reads as the hex pairs the receive view writes); any other
    // file is a frames file, hex when it reads as hex, else text. *recvLines: the number of
    // received lines found (0 for a frames file).
    static Text fromFile(const QString &fileText, int *recvLines = nullptr);

    // The data file that keeps the frames of every list ("benchFrames.jsn" under "mdata").
    static QString filePath();
    // The frames last kept for the list; absent when none were (or the file is unreadable,
    // which is set aside and logged like the other data files).
    static std::optional<Text> kept(const QString &listName);
    // Keeps the frames for the list beside those of the other lists; the data-file saver
    // writes the file off this thread and logs a failure ("MDATA").
    static void keep(const QString &listName, const Text &frames);
};
