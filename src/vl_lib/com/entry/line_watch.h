#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/entry/line_state.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The lines of an entry's open port, on the port's thread: DTR and RTS as set, and the modem
// inputs and line error counts read through the driver every kPollMs while the port is open
// and never while it is closed. Every change is reported (as a whole LineState); a rise of
// the error counts gives a note for the terminal, at most one every kNoteGapMs. A reading
// that fails means the port is gone.
class LineWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    static constexpr int kNoteGapMs = 1000;

    struct Reports {
        std::function<void(const LineState &)> changed;
        std::function<void(const QString &)> note;
        std::function<void(const VlError &)> failed;
    };

    explicit LineWatch(Reports reports, QObject *parent = nullptr);

    // The port was opened with these settings: the lines take their levels, counting starts
    // from zero and polling starts (with a first reading at once).
    void opened(ComDriver &driver, const LineSettings &line);
    // The port was closed or lost: polling stops and nothing is known any more.
    void closed();

    // False (and nothing changed) when the port is closed or the driver cannot.
    bool setDtr(bool on);
    bool setRts(bool on);
    bool sendBreak(int ms);
    // One reading (the timer's tick).
    void poll();

    const LineState &state() const { return m_state; }

private:
    void noteErrors(const ComDriver::LineErrorCounts &counts);
    void report();

    Reports m_reports;
    ComDriver *m_driver = nullptr;
    QTimer m_poll;
    LineState m_state;
    // The counts the last note told of, and when it was shown.
    ComDriver::LineErrorCounts m_noted;
    QElapsedTimer m_sinceNote;
};
