#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/com/entry/com_options.h"

#include <QByteArray>
#include <QString>

// What a send text of an entry puts on the wire: hex text read as bytes when the entry sends
// hex, otherwise one byte per character, and a line feed when the entry adds a new line; then
// the check the send asks for.
class SendText {
public:
    SendText() = delete;

    // A send's bytes with its check appended, or why it cannot go (error set, in the program's
    // language; nothing is sent then). Both empty: nothing to send.
    struct Built {
        QByteArray bytes;
        QString error;
    };

    // The bytes of text, without a check; empty when there is nothing to send.
    static QByteArray bytes(const ComOptions &options, const QString &text);
    // The bytes of text with the entry's sendCheck appended.
    static Built build(const ComOptions &options, const QString &text);
    // bytes with check appended; nothing to send when bytes is empty.
    static Built checked(const QByteArray &bytes, const FrameCheck &check);
};
