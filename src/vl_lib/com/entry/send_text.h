#pragma once

#include "vl_lib/com/entry/com_options.h"

#include <QByteArray>
#include <QString>

// What a send text of an entry puts on the wire: hex text read as bytes when the entry sends
// hex, otherwise the text in the entry's encoding, and the entry's line ending when it adds a
// new line. Text holding a character the encoding cannot carry is refused whole, with a note
// naming the character; nothing goes out as a wrong byte.
class SendText {
public:
    struct Built {
        QByteArray bytes;
        // Empty unless refused.
        QString note;

        bool refused() const { return !note.isEmpty(); }
    };

    SendText() = delete;

    // The bytes of text with the entry's own hex and new-line options.
    static Built build(const ComOptions &options, const QString &text);
    // The same with the given options (quick commands carry their own).
    static Built build(const ComOptions &options, const QString &text, bool hex, bool lineEnd);
    // The bytes of text; empty when there is nothing to send or the text is refused.
    static QByteArray bytes(const ComOptions &options, const QString &text);
};
