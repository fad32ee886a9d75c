#pragma once

#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/autoreply/frame_lines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one text form of what a frame gave when run through an auto-reply list, printed by
// --replay and shown by the script workbench:
//
//     帧 3 (第 4 行): 01 03 00 00 00 02 c4 0c
//       回复 1: 01 03 04 00 e6 00 e7 5b 8e
//       日志: read 2 registers
//       状态: {"reads":2}
//       脚本错误 (规则 1, sim/meter.js 第 18 行): Error: function 6 is not simulated
//           at parse (sim/meter.js:18)
//
// or "无回复" for a frame without replies. Bytes are lowercase hex pairs; a text frame also
// shows as text. The workbench asks for more: each reply's bytes as text too, and the state
// as indented JSON.
class RunResultText {
public:
    RunResultText() = delete;

    struct Style {
        // Each reply (and a hex frame) also as text, control bytes escaped.
        bool withText = false;
        // The state as indented JSON on the lines after "状态:".
        bool indentedState = false;
    };

    // The lines of frame number (1-based) from line of its frames file.
    static QStringList lines(const AutoReplyRunner::Result &result, int number, int line,
                             FrameLines::Format format, Style style);
    static QStringList lines(const AutoReplyRunner::Result &result, int number, int line,
                             FrameLines::Format format)
    {
        return lines(result, number, line, format, Style{});
    }
    // "脚本错误 (规则 2, dev.js 第 3 行): message": where the error is, as far as it says.
    static QString errorLine(const ScriptError &error);
    // Lowercase hex pairs separated by single spaces.
    static QString hex(const QByteArray &bytes);
    // Printable ASCII as it is, \r \n \\ and \xNN for the rest.
    static QString escaped(const QByteArray &bytes);
    // The frame as it was given: hex, or in text mode "text" (hex).
    static QString frame(const QByteArray &frame, FrameLines::Format format);
};
