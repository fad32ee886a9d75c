#pragma once

#include "vl_lib/text/display_piece.h"

#include <QList>
#include <QString>

// What a view shows after taking decoder pieces in order: their texts with the retractions
// applied, the style of every character, and the receive file's text.
class PieceScreen {
public:
    void take(const DisplayPiece &piece);

    const QString &text() const { return m_text; }
    const QString &file() const { return m_file; }
    qsizetype cursorBack() const { return m_cursorBack; }
    const QList<StyleSpan> &spans() const { return m_spans; }
    TextStyle styleAt(qsizetype at) const;

    // "2-4 fg=i2 bold, 7-11 invalid": each span's range and style.
    QString describeSpans() const;
    static QString describe(const TextStyle &style);

private:
    QString m_text;
    QString m_file;
    QList<StyleSpan> m_spans;
    qsizetype m_cursorBack = 0;
};
