#pragma once

#include "vl_lib/text/text_style.h"

#include <QList>
#include <QString>

// What the decoder makes of one frame: text for the view with its styles, and the text for
// the receive file.
struct DisplayPiece {
    // Characters at the end of what the view already shows (all on its last line) that this
    // piece takes back before its text is appended: the device erased or rewrote them.
    qsizetype retract = 0;
    // The visible text: line breaks as they came (CR LF, CR or LF), escape sequences
    // removed, invalid bytes and control characters as their symbols, tabs as spaces.
    QString text;
    // Styles of parts of text, offsets into text: sorted, not overlapping, plain text left
    // out.
    QList<StyleSpan> spans;
    // The device's cursor after this piece, counted in characters back from the end of the
    // last line (0: at the end).
    qsizetype cursorBack = 0;
    // The text for the receive file: decoded, control characters and tabs as they came,
    // escape sequences kept unless they are to be left out; invalid bytes as "<E4>".
    QString fileText;

    bool isEmpty() const { return retract == 0 && text.isEmpty() && fileText.isEmpty(); }
};
