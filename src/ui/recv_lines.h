#pragma once

#include <QList>
#include <QStringView>

// The line and row structure of the receive text, kept up to date as text is appended at
// the end and dropped at the head, so that the cost of a change follows its size.
//
// Offsets are absolute: they count every character appended since the last reset (less any
// taken back at the end), so they stay valid while the head is dropped. A line ends at a line
// break: CR LF, a lone CR or a lone LF (devices end their lines either way); the break belongs to
// the line it ends and is not drawn. A CR at the end of one append and an LF at the start of the
// next are one break. Each line is wrapped into rows of a fixed number of columns; an empty line is
// one row. Row numbers start at 0 with the first row of the (possibly cut) first line.
class RecvLines {
public:
    struct Row {
        qint64 start = 0; // absolute offset of the row's first character
        qint64 end = 0;   // one past its last character, a line's break excluded
    };

    // Starts over with text whose first character has the absolute offset base.
    void reset(QStringView text, qint64 base);
    // Text appended at the end (at absolute offset end()).
    void append(QStringView added);
    // The characters before the absolute offset newBase are gone.
    void dropHead(qint64 newBase);
    // The characters from the absolute offset newEnd on are gone; endsWithCr tells whether the
    // text now ends in a CR (which an LF appended next joins).
    void truncate(qint64 newEnd, bool endsWithCr);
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
    void addBreak(qint64 at, int length);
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
    // Length of the break that ends each line but the last (1 or 2), in step with m_starts.
    QList<qint8> m_breaks{0};
    // The last character appended is a CR that ends a line: an LF next joins its break.
    bool m_openCr = false;
    // Running row count at the start of each line from the second on (entry 0 unused):
    // only differences count, so dropping lines at the head needs no renumbering.
    QList<qint64> m_rowMarks{0};
};
