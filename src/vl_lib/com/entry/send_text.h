#pragma once

#include "vl_lib/com/entry/com_options.h"

#include <QByteArray>
#include <QString>

// What a send text of an entry puts on the wire: hex text read as bytes when the entry sends
// hex, otherwise one byte per character, and a line feed when the entry adds a new line.
class SendText {
public:
    SendText() = delete;

    // The bytes of text; empty when there is nothing to send.
    static QByteArray bytes(const ComOptions &options, const QString &text);
};
