#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/com/entry/com_options.h"

#include <QByteArray>
#include <QString>

// What a send text of an entry puts on the wire: hex text read as bytes when the entry sends
// hex, otherwise the text in the entry's encoding, and the entry's line ending when it adds a
// new line; then the check the send asks for, as the frame's last bytes (after the line
// ending, which its range covers unless skipped). Text holding a character the encoding
// cannot carry is refused whole, with a note naming the character; nothing goes out as a
// wrong byte.
class SendText {
public:
    struct Built {
        QByteArray bytes;
        // Empty unless refused by the encoding.
        QString note;
        // Empty unless the check could not be made (in the program's language); nothing is
        // sent then.
        QString checkError;

        bool refused() const { return !note.isEmpty(); }
        bool checkFailed() const { return !checkError.isEmpty(); }
    };

    SendText() = delete;

    // The bytes of text with the entry's own hex, new-line and check options; no bytes and no
    // note or error when there is nothing to send.
    static Built build(const ComOptions &options, const QString &text);
    // The same with the given options (quick commands carry their own).
    static Built build(const ComOptions &options, const QString &text, bool hex, bool lineEnd,
                       const FrameCheck &check);
};
