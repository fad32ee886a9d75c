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
    // A frame whose check did not match (bad) starts with kBadMark: "✗ " before the head, or
    // "✗" before the bytes when there is no head.
    static QString format(const ComOptions &options, const QByteArray &bytes, const QString &tag,
                          bool bad = false);
    static constexpr char16_t kBadMark = u'\u2717';
    // Whether lines tagged "RECV" or "SEND" have a head: time stamps or the echo of sends are
    // on. Without one the text runs on.
    static bool hasHead(const ComOptions &options);
    // The bracketed head of a line tagged "RECV" or "SEND" ("[09:05:03.007 RECV:]", with
    // "✗ " before it for a bad frame); without a head "" (or "✗" for a bad frame).
    static QString head(const ComOptions &options, const QString &tag, bool bad = false);
    // Lowercase hex pairs separated by single spaces.
    static QString hex(const QByteArray &bytes);
};
