#pragma once

#include <QList>
#include <QStringView>

// The line and row structure of the receive text, kept up to date as text is appended at
// the end and dropped at the head, so that the cost of a change follows its size.
//
// Offsets are absolute: they count every character ever appended since the last reset, so
// they stay valid while the head is dropped. Lines end at "\n" (the "\n" belongs to the line
// it ends). Each line is wrapped into rows of a fixed number of columns; an empty line is one
// row. Row numbers start at 0 with the first row of the (possibly cut) first line.
class RecvLines {
public:
    struct Row {
        qint64 start = 0; // absolute offset of the row's first character
        qint64 end = 0;   // one past its last character, a line's "\n" excluded
    };

    // Starts over with text whose first character has the absolute offset base.
    void reset(QStringView text, qint64 base);
    // Text appended at the end (at absolute offset end()).
    void append(QStringView added);
    // The characters before the absolute offset newBase are gone.
    void dropHead(qint64 newBase);
    // Wraps every line anew at cols columns (at least 1).
    void setColumns(int cols);
    int columns() const { return m_cols; }

    qint64 base() const { return m_base; }
    qint64 end() const { return m_end; }
    qsizetype lineCount() const { return m_starts.size(); }
    qint64 rowCount() const;
    // The row r, clamped to the rows there are.
    Row row(qint64 r) const;
    // The row that holds the absolute offset (the end of a full row stays on that row).
    qint64 rowOf(qint64 offset) const;

private:
    qint64 lineStart(qsizetype i) const;
    qint64 lineEnd(qsizetype i) const;
    qint64 rowsOf(qsizetype i) const;
    qint64 firstRowOf(qsizetype i) const;
    qint64 rowsFor(qint64 length) const;

    qint64 m_base = 0;
    qint64 m_end = 0;
    int m_cols = 80;
    // Absolute start of each line; the first may lie before m_base (a cut line).
    QList<qint64> m_starts{0};
    // Running row count at the start of each line from the second on (entry 0 unused):
    // only differences count, so dropping lines at the head needs no renumbering.
    QList<qint64> m_rowMarks{0};
};
