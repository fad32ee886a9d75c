#pragma once

#include "vl_lib/text/text_encoding.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text to the bytes a port entry sends, in its encoding: "字节" takes each character
// U+0000 to U+00FF as one byte, UTF-8 and GB18030 go through Qt's converters (ICU's for
// GB18030). A character the encoding cannot carry (above U+00FF in "字节", a lone surrogate
// in any) refuses the whole text, with a note that names the character and says where the
// encoding is chosen; nothing is sent as a wrong byte.
class TextEncoder {
public:
    struct Result {
        QByteArray bytes;
        // Empty unless refused.
        QString note;
        // Where the first character that cannot be sent stands in the text (-1: none).
        qsizetype refusedAt = -1;

        bool refused() const { return refusedAt >= 0; }
    };

    TextEncoder() = delete;

    static Result encode(QStringView text, TextEncoding::Kind kind);
    // The note for the character at text[at].
    static QString refusalNote(QStringView text, qsizetype at, TextEncoding::Kind kind);
};
