#pragma once

#include "vl_lib/text/line_ending.h"
#include "vl_lib/text/text_encoding.h"

#include <QByteArray>
#include <QString>
#include <Qt>

// What a key typed in keyboard mode sends to the device, as a VT100/xterm terminal sends it:
// printable text in the entry's encoding; Enter as the entry's line ending; Backspace as DEL
// (0x7F) or BS (0x08); Tab, Shift+Tab (CSI Z), Esc; the arrows, Home, End, PgUp, PgDn,
// Insert, Delete and F1 to F12 as xterm's sequences (with Shift, Alt and Ctrl as xterm's
// modifier parameter); Ctrl+letter and Ctrl+@ [ \ ] ^ _ ? as their control codes; Alt+key as
// ESC before the key. Modifier keys alone send nothing.
class KeyMapper {
public:
    struct Options {
        TextEncoding::Kind encoding = TextEncoding::Bytes;
        LineEnding::Kind enter = LineEnding::Lf;
        // Backspace sends DEL (0x7F) rather than BS (0x08).
        bool backspaceDel = true;
    };
    struct Result {
        QByteArray bytes;
        // Empty unless the text cannot be sent in the encoding (then bytes is empty).
        QString refusal;
    };

    KeyMapper() = delete;

    static Result map(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                      const Options &options);
    // Pasted text: line breaks (CR LF, LF, CR) as the entry's line ending, the rest in its
    // encoding.
    static Result paste(const QString &text, const Options &options);
};
