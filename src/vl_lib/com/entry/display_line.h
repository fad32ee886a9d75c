#pragma once

#include "vl_lib/com/entry/com_options.h"

#include <QByteArray>
#include <QString>

// The one form in which received and sent bytes are shown and recorded: plain text (one
// character per byte) or lowercase hex pairs, on a line of its own with a bracketed head when
// time stamps or the echo of sends are on ("[09:05:03.007 RECV:]41 42").
class DisplayLine {
public:
    DisplayLine() = delete;

    // The display text of bytes tagged "RECV" or "SEND" under the entry's options; "" for no
    // bytes.
    static QString format(const ComOptions &options, const QByteArray &bytes, const QString &tag);
    // Lowercase hex pairs separated by single spaces.
    static QString hex(const QByteArray &bytes);
};
