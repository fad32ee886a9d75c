#pragma once

#include "vl_lib/com/entry/com_options.h"
#include "vl_lib/text/display_piece.h"
#include "vl_lib/text/terminal_decoder.h"

#include <QByteArrayView>

#include <optional>

// The decoding of one entry's received text, on its port's thread: a TerminalDecoder that
// keeps its state from frame to frame while the entry's text view wants more than one
// character per byte (an encoding other than "字节", ANSI colours or control symbols), and
// none otherwise (the hex view, or bytes shown as they are).
class RecvDecoding {
public:
    static bool wanted(const ComOptions &options);
    static TerminalDecoder::Options decoderOptions(const ComOptions &options);
    // Sent bytes decoded on their own for their echo (nothing is held from one to the next).
    static DisplayPiece once(const ComOptions &options, QByteArrayView bytes);

    bool isOn() const { return m_decoder.has_value(); }
    // Follows the entry's options: starts, retunes or ends the decoder; what it held back
    // under the old ones comes out in the piece returned.
    DisplayPiece follow(const ComOptions &options);
    // A received frame; only while on.
    DisplayPiece decode(QByteArrayView frame);
    // What is held back (the start of a character, a CR), as it stands; empty while off.
    DisplayPiece flush();

private:
    std::optional<TerminalDecoder> m_decoder;
};
