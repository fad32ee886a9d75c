#pragma once

#include "vl_lib/text/text_encoding.h"

#include <QByteArray>
#include <QStringView>

// The bytes that a stretch of the receive text shows, for the field view.
//
// The receive text is display text (Com::showRecv): in hex display lowercase hex pairs, one
// per byte; in text display the text decoded in the entry's encoding: a character stands for
// its bytes in that encoding ("字节": one character U+0000 to U+00FF per byte), the marker of
// an invalid byte for that byte and, when the entry shows control symbols, a symbol (␍, ␡)
// for its control character. With time stamps or tags on ("heads"), each frame is a line
// "[head]body" followed by a line feed of its own. Heads, those line feeds and note lines
// ("*** ... ***") show no received bytes and are left out; in hex display a selection that
// cuts a pair takes the whole pair, in text display one that cuts a surrogate pair the whole
// character.
class SelectionBytes {
public:
    struct Format {
        bool hex = false;
        bool heads = false;
        TextEncoding::Kind encoding = TextEncoding::Bytes;
        bool controlSymbols = false;
    };

    SelectionBytes() = delete;

    // The bytes shown by text[from, to) (the ends in either order, clamped).
    static QByteArray of(QStringView text, qsizetype from, qsizetype to, Format format);
};
