#include "ui/recv_lines.h"

#include <algorithm>

void RecvLines::reset(QStringView text, qint64 base)
{
    m_base = base;
    m_end = base;
    m_starts = {base};
    m_breaks = {0};
    m_rowMarks = {0};
    m_openCr = false;
    append(text);
}

void RecvLines::append(QStringView added)
{
    if (added.isEmpty())
        return;
    const qint64 at = m_end;
    m_end += added.size();
    qsizetype k = 0;
    // An LF right after a line-ending CR of the previous append completes that break, as
    // long as the CR is still in the text.
    if (m_openCr && added.front() == u'\n' && at - 1 >= m_base) {
        m_starts.last() += 1;
        m_breaks[m_breaks.size() - 2] = 2;
        k = 1;
    }
    // The next CR and the next LF, each found by Qt's fast search; a text without CRs
    // costs one search for them.
    qsizetype cr = added.indexOf(u'\r', k);
    qsizetype lf = added.indexOf(u'\n', k);
    while (cr >= 0 || lf >= 0) {
        const bool atCr = cr >= 0 && (lf < 0 || cr < lf);
        const qsizetype pos = atCr ? cr : lf;
        const int length = atCr && lf == cr + 1 ? 2 : 1;
        addBreak(at + pos, length);
        k = pos + length;
        if (cr >= 0 && cr < k)
            cr = added.indexOf(u'\r', k);
        if (lf >= 0 && lf < k)
            lf = added.indexOf(u'\n', k);
    }
    m_openCr = added.back() == u'\r';
}

void RecvLines::addBreak(qint64 at, int length)
{
    const qsizetype last = m_starts.size() - 1;
    m_breaks.last() = qint8(length);
    m_starts.append(at + length);
    m_breaks.append(0);
    // The line before is complete now: the new line's mark follows from its rows.
    m_rowMarks.append(last == 0 ? 0 : m_rowMarks.at(last) + rowsOf(last));
}

void RecvLines::dropHead(qint64 newBase)
{
    if (newBase <= m_base)
        return;
    m_base = std::min(newBase, m_end);
    // Lines whose break is gone go entirely; the line holding m_base stays, cut.
    const auto firstKept = std::upper_bound(m_starts.cbegin(), m_starts.cend(), m_base) - 1;
    const qsizetype gone = firstKept - m_starts.cbegin();
    if (gone > 0) {
        m_starts.remove(0, gone);
        m_breaks.remove(0, gone);
        m_rowMarks.remove(0, gone);
    }
}

void RecvLines::truncate(qint64 newEnd, bool endsWithCr)
{
    newEnd = std::clamp(newEnd, m_base, m_end);
    if (newEnd == m_end)
        return;
    // Lines that start after the new end go; a break cut in two (the LF of a CR LF) keeps
    // its CR as a break of its own.
    qsizetype gone = m_starts.size();
    while (gone > 1 && m_starts.at(gone - 1) > newEnd)
        --gone;
    if (gone < m_starts.size()) {
        const qint64 breakStart = m_starts.at(gone) - m_breaks.at(gone - 1);
        m_starts.resize(gone);
        m_breaks.resize(gone);
        m_rowMarks.resize(gone);
        m_breaks.last() = 0;
        if (breakStart < newEnd)
            addBreak(breakStart, int(newEnd - breakStart));
    }
    m_end = newEnd;
    m_openCr = endsWithCr && m_starts.size() > 1 && m_starts.last() == newEnd;
}

void RecvLines::setColumns(int cols)
{
    cols = std::max(cols, 1);
    if (cols == m_cols)
        return;
    m_cols = cols;
    for (qsizetype i = 2; i < m_starts.size(); ++i)
        m_rowMarks[i] = m_rowMarks.at(i - 1) + rowsOf(i - 1);
}

qint64 RecvLines::lineStart(qsizetype i) const
{
    return i == 0 ? std::max(m_starts.first(), m_base) : m_starts.at(i);
}

qint64 RecvLines::lineEnd(qsizetype i) const
{
    if (i + 1 == m_starts.size())
        return m_end;
    // A cut first line may start inside its own break (the CR of a CR LF dropped).
    return std::max(m_starts.at(i + 1) - m_breaks.at(i), lineStart(i));
}

qint64 RecvLines::rowsFor(qint64 length) const
{
    return length <= 0 ? 1 : (length + m_cols - 1) / m_cols;
}

qint64 RecvLines::rowsOf(qsizetype i) const
{
    return rowsFor(lineEnd(i) - lineStart(i));
}

qint64 RecvLines::firstRowOf(qsizetype i) const
{
    return i == 0 ? 0 : rowsOf(0) + m_rowMarks.at(i) - m_rowMarks.at(1);
}

qint64 RecvLines::rowCount() const
{
    const qsizetype last = m_starts.size() - 1;
    return firstRowOf(last) + rowsOf(last);
}

RecvLines::Row RecvLines::row(qint64 r) const
{
    r = std::clamp<qint64>(r, 0, rowCount() - 1);
    qsizetype line = 0;
    const qint64 rows0 = rowsOf(0);
    if (r >= rows0) {
        // The last line from the second on whose first row is at or before r.
        const qint64 mark = r - rows0 + m_rowMarks.at(1);
        line = (std::upper_bound(m_rowMarks.cbegin() + 1, m_rowMarks.cend(), mark) -
                m_rowMarks.cbegin()) -
               1;
    }
    const qint64 start = lineStart(line) + (r - firstRowOf(line)) * m_cols;
    return Row{start, std::min(start + m_cols, lineEnd(line))};
}

qint64 RecvLines::rowOf(qint64 offset) const
{
    offset = std::clamp(offset, m_base, m_end);
    const qsizetype line = std::max<qsizetype>(
        0, std::upper_bound(m_starts.cbegin(), m_starts.cend(), offset) - m_starts.cbegin() - 1);
    const qint64 sub = std::min((offset - lineStart(line)) / m_cols, rowsOf(line) - 1);
    return firstRowOf(line) + sub;
}
