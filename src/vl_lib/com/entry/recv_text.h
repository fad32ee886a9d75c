#pragma once

#include "vl_lib/text/text_style.h"

#include <QList>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// The display text of a port entry: what its terminal shows, appended by the port's thread
// (received frames, echoed sends, notes) and read by the window at its own pace. The last
// kMaxChars characters are kept, with the styles of their parts (colours and marks of decoded
// text: spans with absolute offsets, dropped with the head and cleared with the text).
// Whoever reads remembers its Mark (how many characters had been appended and taken back,
// how often the text was cleared) when it last read, and gets only what is new.
//
// Decoded text may take back the end of what it appended before (a device rewriting its last
// line: appendLive); never more than the live appends since the last other change, so a
// note, an echo or a clear in between is never eaten. A reader is told how many of the
// characters it holds to take back before it appends the new ones.
//
// Appending never waits for a reader beyond the copy of what it takes, and the text is the
// only hand-over between the two: a reader that falls behind by more than the kept text gets
// the whole kept text, which is all it could show anyway. After an append, changed runs once
// until a reader takes what is new (so a window that does not read is never woken again).
class RecvText {
public:
    static constexpr qsizetype kMaxChars = 524288;
    // Take-backs remembered for readers; one further behind takes the whole text.
    static constexpr qsizetype kMaxRetracts = 4096;

    // Where a reader stands.
    struct Mark {
        qint64 appended = 0;
        quint64 clears = 0;
        // Take-backs since the entry was made.
        qint64 retracts = 0;
    };

    // What a reader has not seen yet.
    struct Delta {
        // The kept text had to be taken whole (the reader was cleared, fell behind, or is new).
        bool whole = false;
        // Characters at the end of what the reader holds to take back first (never with
        // whole).
        qsizetype retract = 0;
        // The new characters, or the whole kept text.
        QString text;
        // Styles of parts of text, offsets into text.
        QList<StyleSpan> spans;
        // Counts to remember for the next read.
        qint64 appended = 0;
        quint64 clears = 0;
        qint64 retracts = 0;
        // The length of the kept text after this read.
        qsizetype size = 0;
        // The device's cursor: characters back from the end of the text.
        qsizetype cursorBack = 0;

        Mark mark() const { return {appended, clears, retracts}; }
    };

    // Runs on the appending thread after an append, once until the next take().
    void setChangedHandler(std::function<void()> changed);

    // Text (and the styles of its parts, offsets into text) that stays as it is.
    void append(const QString &text, const QList<StyleSpan> &spans = {});
    // Decoded text: takes back the last retract characters that live appends added since
    // the last other change, then appends text; the device's cursor stands cursorBack
    // characters back from the end.
    void appendLive(qsizetype retract, const QString &text, const QList<StyleSpan> &spans,
                    qsizetype cursorBack = 0);
    // "*** text ***" on a line of its own.
    void appendNote(const QString &text);
    void clear();

    // What is new for a reader that stands at mark.
    Delta take(const Mark &mark);
    // The whole kept text, for a reader that starts afresh.
    Delta takeWhole();
    // The kept text as it is now, and its styles (absolute offsets: the kept text starts at
    // end() - text().size()).
    QString text() const;
    QList<StyleSpan> spans() const;
    qint64 end() const;
    qint64 appended() const;
    quint64 clears() const;
    Mark mark() const;

private:
    QString copied() const;
    struct Retract {
        // The take-back's number (1 for the first) and where the text ended after it.
        qint64 number = 0;
        qint64 endAfter = 0;
        // Characters taken back since the entry was made, this one included.
        qint64 totalAfter = 0;
    };

    void appendLocked(const QString &text, const QList<StyleSpan> &spans);
    void retractLocked(qsizetype n);
    void dropHeadLocked();
    Delta wholeLocked() const;
    QList<StyleSpan> spansFrom(qint64 from) const;
    void changedAfterAppend();

    mutable std::mutex m_mutex;
    QString m_text;
    QList<StyleSpan> m_spans;
    qint64 m_appended = 0;
    // The absolute offset of the end of the text (appended less taken back).
    qint64 m_end = 0;
    quint64 m_clears = 0;
    qint64 m_retracts = 0;
    qint64 m_retracted = 0;
    std::deque<Retract> m_retractLog;
    // Characters at the end that live appends added since the last other change.
    qsizetype m_live = 0;
    qsizetype m_cursorBack = 0;
    std::function<void()> m_changed;
    // A change is announced and no reader has taken it yet.
    std::atomic_bool m_announced = false;
};
