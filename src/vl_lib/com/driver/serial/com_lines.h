#pragma once

#include "vl_lib/com/driver/com_driver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class Com;

// The control and status lines of a port entry's open port: DTR and RTS as the user set
// them, a break, and the modem inputs and line error counts, read through the driver every
// kPollMs while the port is open and never while it is closed. When an error count has
// risen, a note goes into the receive view, at most one every kNoteGapMs. A failed reading
// is the loss of the port (Com::lineReadFailed).
class ComLines : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    static constexpr int kBreakMs = 250;
    static constexpr int kNoteGapMs = 1000;

    explicit ComLines(Com &com);

    // The port was opened: the lines take the levels of the settings, counting starts
    // from zero and polling starts (with a first reading at once).
    void portOpened();
    // The port was closed or lost: polling stops and nothing is known any more.
    void portClosed();
    bool isPolling() const { return m_poll.isActive(); }

    // Levels of DTR and RTS as last set (the settings' at connect).
    bool dtr() const { return m_dtr; }
    bool rts() const { return m_rts; }
    // Whether the flow control drives the line, so that the user cannot set it.
    bool dtrOwned() const;
    bool rtsOwned() const;
    // Change the line on the open port at once; false (and nothing changed) when the port
    // is closed, the flow control owns the line or the driver cannot.
    bool setDtr(bool on);
    bool setRts(bool on);
    // Holds a break for kBreakMs without holding the caller; false when it cannot.
    bool sendBreak();
    bool isBreaking() const { return m_breakShown.isActive(); }

    // As last read; nothing while closed, or where the link has no such thing.
    const std::optional<ComDriver::ModemInputs> &inputs() const { return m_inputs; }
    const std::optional<ComDriver::LineErrorCounts> &errors() const { return m_errors; }

    // One reading (the timer's tick; public so that tests can drive it).
    void poll();

    // "帧错误 3, 溢出 1": the counts that are not zero, named.
    static QString describeErrors(const ComDriver::LineErrorCounts &counts);

signals:
    // Levels, inputs, counts, the break or the polling changed.
    void changed();

private:
    void noteErrors(const ComDriver::LineErrorCounts &counts);

    Com &m_com;
    QTimer m_poll;
    QTimer m_breakShown;
    bool m_dtr = true;
    bool m_rts = true;
    std::optional<ComDriver::ModemInputs> m_inputs;
    std::optional<ComDriver::LineErrorCounts> m_errors;
    // The counts the last note told of, and when it was shown.
    ComDriver::LineErrorCounts m_noted;
    QElapsedTimer m_sinceNote;
};
