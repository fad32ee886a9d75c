#pragma once

#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/autoreply/frame_lines.h"

#include <QCoreApplication>
#include <QString>

// --replay: recorded frames run through an auto-reply list without a port, for testing a
// device script in CI. Prints, for each frame, the frame, each reply in hex, the script's log
// texts, the state after the frame and any script error with its message and stack.
class Replay {
    Q_DECLARE_TR_FUNCTIONS(Replay)
public:
    static constexpr int kFailed = 1;

    struct Options {
        // The frames file; "-" reads standard input.
        QString file;
        // The auto-reply list's name.
        QString list;
        FrameLines::Format format = FrameLines::Format::Hex;
    };

    Replay() = delete;

    // Runs the frames through the list the loaded auto-reply lists hold under that name. 0
    // when every frame ran without a script error; kFailed for a script error, a frames
    // file that cannot be read or holds a malformed line (named), or a list that is not
    // there.
    static int run(const Options &options);

private:
    static bool readFrames(const Options &options, FrameLines::Parsed *parsed);
    // The lines printed for one frame: the frame (number, line in the file), its replies,
    // log texts, state and errors.
    static QString report(const AutoReplyRunner::Result &result, int number, int line,
                          FrameLines::Format format);
};
