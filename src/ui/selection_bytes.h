#pragma once

#include <QByteArray>
#include <QStringView>

// The bytes that a stretch of the receive text shows, for the field view.
//
// The receive text is display text (Com::showRecv): in hex display lowercase hex pairs, one
// per byte; in text display one character per byte (U+0000 to U+00FF). With time stamps or
// tags on ("heads"), each frame is a line "[head]body" followed by a line feed of its own.
// Heads, those line feeds and note lines ("*** ... ***") show no received bytes and are left
// out; in hex display a selection that cuts a pair takes the whole pair.
class SelectionBytes {
public:
    struct Format {
        bool hex = false;
        bool heads = false;
    };

    SelectionBytes() = delete;

    // The bytes shown by text[from, to) (the ends in either order, clamped).
    static QByteArray of(QStringView text, qsizetype from, qsizetype to, Format format);
};
