#include "vl_lib/plot/plot_line_splitter.h"

void PlotLineSplitter::feed(QByteArrayView bytes,
                            const std::function<void(QByteArrayView line)> &onLine)
{
    feed(bytes, [&onLine](QByteArrayView line, qsizetype) { onLine(line); });
}

void PlotLineSplitter::feed(QByteArrayView bytes,
                            const std::function<void(QByteArrayView line, qsizetype end)> &onLine)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView piece = bytes.sliced(start, end - start);
        if (!m_overlong) {
            if (m_pending.size() + piece.size() > maxLineLength) {
                m_overlong = true;
                m_pending.clear();
            } else if (end < bytes.size() && m_pending.isEmpty()) {
                // A whole line inside these bytes: no copy.
                if (!piece.isEmpty())
                    onLine(piece, end);
            } else {
                m_pending.append(piece);
                if (end < bytes.size()) {
                    onLine(m_pending, end);
                    m_pending.clear();
                }
            }
        }
        if (end < bytes.size())
            m_overlong = false;
        start = end + 1;
    }
}

void PlotLineSplitter::clear()
{
    m_pending.clear();
    m_overlong = false;
}
