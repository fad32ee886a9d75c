#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// The display text of a port entry: what its terminal shows, appended by the port's thread
// (received frames, echoed sends, notes) and read by the window at its own pace. The last
// kMaxChars characters are kept; whoever reads remembers how many characters had been
// appended and how often the text was cleared when it last read, and gets only what is new.
//
// Appending never waits for a reader beyond the copy of what it takes, and the text is the
// only hand-over between the two: a reader that falls behind by more than the kept text gets
// the whole kept text, which is all it could show anyway. After an append, changed runs once
// until a reader takes what is new (so a window that does not read is never woken again).
class RecvText {
public:
    static constexpr qsizetype kMaxChars = 524288;

    // What a reader has not seen yet.
    struct Delta {
        // The kept text had to be taken whole (the reader was cleared, fell behind, or is new).
        bool whole = false;
        // The new characters, or the whole kept text.
        QString text;
        // Counts to remember for the next read.
        qint64 appended = 0;
        quint64 clears = 0;
        // The length of the kept text after this read.
        qsizetype size = 0;
    };

    // Runs on the appending thread after an append, once until the next take().
    void setChangedHandler(std::function<void()> changed);

    void append(const QString &text);
    // "*** text ***" on a line of its own.
    void appendNote(const QString &text);
    void clear();

    // What is new for a reader that last saw `appended` characters and `clears` clears.
    Delta take(qint64 appended, quint64 clears);
    // The whole kept text, for a reader that starts afresh.
    Delta takeWhole();
    // The kept text as it is now.
    QString text() const;
    qint64 appended() const;
    quint64 clears() const;

private:
    void appendLocked(const QString &text);
    void changedAfterAppend();

    mutable std::mutex m_mutex;
    QString m_text;
    qint64 m_appended = 0;
    quint64 m_clears = 0;
    std::function<void()> m_changed;
    // A change is announced and no reader has taken it yet.
    std::atomic_bool m_announced = false;
};
