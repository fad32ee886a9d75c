#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/driver/line_settings.h"
#include "vl_lib/com/entry/line_state.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// The control and status lines of a port entry's open port, as the window sees them: DTR and
// RTS as the user set them, a break, and the modem inputs and line error counts that the
// port's thread reads every kPollMs while the port is open (LineWatch) and reports here. The
// changes the user asks for are handed to the port's thread at once; this side shows them
// without waiting, and a change the link then refuses is shown as it really is by the next
// report.
class ComLines : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    static constexpr int kBreakMs = 250;

    // What the port's thread is asked to do.
    struct Control {
        std::function<void(bool on)> setDtr;
        std::function<void(bool on)> setRts;
        std::function<void(int ms)> sendBreak;
        std::function<void()> poll;
        // The flow control the entry is set to.
        std::function<FlowControl()> flow;
    };

    explicit ComLines(Control control, QObject *parent = nullptr);

    // The port's thread reports the lines.
    void update(const LineState &state);
    const LineState &state() const { return m_state; }
    bool isPolling() const { return m_state.open; }

    // Levels of DTR and RTS as last set (the settings' at connect).
    bool dtr() const { return m_state.dtr; }
    bool rts() const { return m_state.rts; }
    // Whether the flow control drives the line, so that the user cannot set it.
    bool dtrOwned() const;
    bool rtsOwned() const;
    // Change the line on the open port; false (and nothing changed) when the port is closed,
    // the flow control owns the line or the link cannot.
    bool setDtr(bool on);
    bool setRts(bool on);
    // Holds a break for kBreakMs without holding the caller; false when it cannot.
    bool sendBreak();
    bool isBreaking() const { return m_breakShown.isActive(); }

    // As last read; nothing while closed, or where the link has no such thing.
    const std::optional<ComDriver::ModemInputs> &inputs() const { return m_state.inputs; }
    const std::optional<ComDriver::LineErrorCounts> &errors() const { return m_state.errors; }

    // Asks for a reading now (the port's thread reports it).
    void poll();

    // "帧错误 3, 溢出 1": the counts that are not zero, named.
    static QString describeErrors(const ComDriver::LineErrorCounts &counts);

signals:
    // Levels, inputs, counts, the break or the polling changed.
    void changed();

private:
    bool canChange() const { return m_state.open && m_state.canControl; }

    Control m_control;
    LineState m_state;
    QTimer m_breakShown;
};
