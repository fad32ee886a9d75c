#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Cuts a received byte stream into text lines for the plot. Lines end at "\n", "\r" or
// "\r\n"; the part after the last line end waits for the next bytes. Empty lines are
// skipped, and so is a line longer than maxLineLength (binary data without line ends), which
// is dropped whole without being kept.
class PlotLineSplitter {
public:
    static constexpr qsizetype maxLineLength = 4096;

    void feed(QByteArrayView bytes, const std::function<void(QByteArrayView line)> &onLine);
    // The same, telling where in bytes each line's end is.
    void feed(QByteArrayView bytes,
              const std::function<void(QByteArrayView line, qsizetype end)> &onLine);
    void clear();
    qsizetype pendingSize() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    // The line under way has passed maxLineLength: its rest is skipped.
    bool m_overlong = false;
};
