#pragma once

#include "vl_lib/com/driver/device_identity.h"
#include "vl_lib/com/driver/gap_framer.h"
#include "vl_lib/com/driver/line_settings.h"
#include "vl_lib/vl_error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What a port entry needs of the driver of its port: open with line settings, change them
// while open, write with a completion, close, tell whether it is open, and two ways out:
// the received frames and the loss of the port. A driver holds an open port only between
// a successful doConnect and the next doDisconnect (or the loss of the port).
//
// Received bytes go through the driver's framer, which every kind of driver shares; its
// frames come out of onFrame. All calls and callbacks are on the user-interface thread.
class ComDriver {
public:
    struct WriteResult {
        qint64 written = 0;
        std::optional<VlError> error;
    };
    using WriteDone = std::function<void(const WriteResult &)>;
    // The modem input lines of an open port.
    struct ModemInputs {
        bool cts = false;
        bool dsr = false;
        bool dcd = false;
        bool ri = false;
        bool operator==(const ModemInputs &) const = default;
    };
    // Counts of line errors since the port was opened.
    struct LineErrorCounts {
        quint64 frame = 0;
        quint64 parity = 0;
        quint64 overrun = 0;
        quint64 bufferOverrun = 0;
        quint64 brk = 0;
        bool operator==(const LineErrorCounts &) const = default;
    };

    // The outcome of a connect: open, or why not, in words for the user (also logged).
    // cancelled: doDisconnect ended the connect before it finished.
    struct ConnectResult {
        bool ok = false;
        bool cancelled = false;
        QString reason;

        explicit operator bool() const { return ok; }
        static ConnectResult opened() { return {true, false, {}}; }
        static ConnectResult failed(const QString &why = {}) { return {false, false, why}; }
        static ConnectResult cancel(const QString &why) { return {false, true, why}; }
    };
    using ConnectDone = std::function<void(const ConnectResult &)>;

    ComDriver();
    virtual ~ComDriver();
    ComDriver(const ComDriver &) = delete;
    ComDriver &operator=(const ComDriver &) = delete;

    // Frames out: each completed frame, never empty.
    std::function<void(const QByteArray &)> onFrame;
    // Port lost: the port failed while open (a removed device, a dropped link). The driver
    // has already delivered what it had, logged the error and closed itself.
    std::function<void()> onLost;

    // The name of the port to open.
    virtual QString comId() const = 0;
    // Ignored while a port is held: the open port keeps its name.
    virtual void setComId(const QString &name) = 0;
    virtual bool isConnected() const = 0;
    // Opens the port, applies the line settings and starts reading, writing and framing
    // with gapTime (ms). Fails, with the reason, when a port is already held or the port
    // cannot be opened or configured (then nothing stays open). A link that takes time to come up (a network
    // port) is waited for here, without the event loop, up to its time limit: this form is
    // for callers without a window (the headless runner, tests, benches); the window uses
    // doConnectAsync.
    virtual ConnectResult doConnect(const LineSettings &line, int gapTime) = 0;
    // The same without holding the caller: done runs exactly once with the outcome. A
    // driver whose open is immediate (a serial port) runs it before returning; one that
    // must wait (a network port) runs it later from the event loop and is isConnecting()
    // meanwhile. doDisconnect during the wait ends it: done runs with cancelled set.
    virtual void doConnectAsync(const LineSettings &line, int gapTime, ConnectDone done);
    // A connect is under way: neither open nor closed yet.
    virtual bool isConnecting() const;
    // Applies the line settings to the open port; nothing when no port is held. Throws
    // VlError when the port refuses them.
    virtual void doConfig(const LineSettings &line) = 0;
    // Queues bytes for writing. done runs when they are written (with the count), when the
    // write failed (with the error, nothing counted), or at once with 0 when no port is
    // open. Completions run in the order of the calls.
    virtual void doSend(const QByteArray &bytes, WriteDone done) = 0;
    // Line control on the open port, for the kinds of link that have it. Each gives false
    // (or nothing) when no port is held or the link cannot do it.
    // Whether the open link can set DTR, RTS and a break.
    virtual bool canControlLines() const;
    // DTR and RTS set at once.
    virtual bool setDtr(bool on);
    virtual bool setRts(bool on);
    // Holds a break for ms milliseconds without holding the caller.
    virtual bool sendBreak(int ms);
    // The modem inputs as they are now. Throws VlError when reading them fails (the port is
    // gone).
    virtual std::optional<ModemInputs> modemInputs();
    // Line error counts since the port was opened.
    virtual std::optional<LineErrorCounts> lineErrors();
    // The device behind the port as it was when last opened, kept after the port is closed
    // or lost, so that a watcher can find it again (ComDriverFactory::locate). Nothing when
    // the driver cannot tell one device from another, which rules out reconnecting.
    virtual std::optional<DeviceIdentity> deviceIdentity() const;

    // Closes the port and stops framing. Unfinished writes complete with what was written
    // of them; bytes still in the framer are not delivered.
    virtual void doDisconnect() = 0;

    // The gap framing of this driver's received bytes; tests drive it step by step.
    GapFramer &framer() { return m_framer; }
    const GapFramer &framer() const { return m_framer; }

private:
    GapFramer m_framer;
};
