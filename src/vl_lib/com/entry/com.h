#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/entry/call_queue.h"
#include "vl_lib/com/entry/com_lines.h"
#include "vl_lib/com/entry/com_options.h"
#include "vl_lib/com/entry/com_services.h"
#include "vl_lib/com/entry/com_state.h"
#include "vl_lib/com/entry/port_settings.h"
#include "vl_lib/com/entry/recv_text.h"
#include "vl_lib/com/entry/send_text.h"
#include "vl_lib/plot/plot_collector.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>

class AutoReplyList;
class PortThread;
class PortWork;
class RuleStats;

// One port entry as the window sees it: a port as the user keeps it in the port list, with its
// saved settings (options, one element of comList.jsn), its counters, its display text and
// the state of its port. The port's work (reading and framing, display lines, recording,
// auto-reply, sends) runs on a thread of the entry's own (PortWork on a PortThread), made at
// the first connect: this side hands it copies of the settings and of the auto-reply list
// and posts it what the user asks for, and never waits for it, except in the calls that say
// so (for callers without a window: the command line, tests, tools).
//
// The settings are handed over at connect, at each change through the setters below, and at
// syncSettings(), which the port list runs at every save and every activity tick: code that
// writes options directly takes effect at the next of these.
class Com : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRecvText = RecvText::kMaxChars;
    // Script error notes come at most this often.
    static constexpr qint64 kScriptNoteGapMs = 1000;

    // The entry of port com (which replaces options.com). Resolves options.autoReplyName
    // through services.
    explicit Com(const QString &com, ComOptions options = {}, ComServices services = {});
    ~Com() override;

    // Reads every member first, so an unreadable object makes no entry. Throws VlError
    // naming the member for a missing required member or a member of the wrong type.
    static std::shared_ptr<Com> fromJson(const nlohmann::ordered_json &json,
                                         ComServices services = {});
    nlohmann::ordered_json toJson() const;
    // An independent twin with the same settings, id and services, no port work of its own
    // yet, new counters and an empty receive text.
    static std::shared_ptr<Com> from(const Com &other);
    // Takes over an edited twin's settings (not id, not sendStr) and its auto-reply list; an
    // open port takes the line settings at once. Nothing when the ids differ.
    void copy(const Com &other);

    // The saved settings. The port name, the line settings and the auto-reply name change
    // through the setters below.
    ComOptions options;

    const QString &com() const { return options.com; }
    void setCom(const QString &com);
    int baudrate() const { return options.line.baudrate; }
    void setBaudrate(int baudrate);
    int databits() const { return options.line.databits; }
    void setDatabits(int databits);
    int stopbits() const { return options.line.stopbits; }
    void setStopbits(int stopbits);
    const QString &parity() const { return options.line.parity; }
    void setParity(const QString &parity);
    // All line settings at once; an open port takes them at once.
    void setLine(const LineSettings &line);
    // Resolves the list by name; an unknown or empty name drops the choice and switches
    // auto-reply off.
    const std::optional<QString> &autoReplyName() const { return options.autoReplyName; }
    void setAutoReplyName(const std::optional<QString> &name);
    // Hands the settings and the auto-reply list to the port's work when they changed since
    // they were last handed over.
    void syncSettings();

    QString getParameters() const { return options.line.summary(); }
    QString getParityShort() const { return options.line.parityShort(); }

    // Port.
    bool isConnected() const { return m_state == PortState::Open; }
    // Opens the port and waits for the outcome (a network port up to its time limit): for
    // callers without a window. True at once when already connected. With saving on, a fresh
    // receive file is prepared; a path no recording may go to is logged and nothing is
    // recorded until the next connect. Ends a wait for a lost device.
    ComDriver::ConnectResult doConnect();
    // The same without waiting: done runs once with the outcome, from the event loop.
    // Meanwhile isConnecting() is true, and doDisconnect cancels. A failure also shows why in
    // the receive view.
    void doConnectAsync(ComDriver::ConnectDone done);
    bool isConnecting() const { return m_state == PortState::Connecting; }
    // The user's disconnect: closes the port, or cancels a connect under way; also ends a file
    // send under way and a wait for a lost device. Waits until the port is closed and the
    // recordings written out.
    void doDisconnect();
    // The same without waiting (the window's).
    void doDisconnectAsync();

    // DTR, RTS, break, modem inputs and line error counts of the open port.
    ComLines &lines() { return m_lines; }
    const ComLines &lines() const { return m_lines; }
    // Whether anyone looks at the lines as they change (the window does; the headless
    // program does not): unwatched, they are read once a second, enough for the error notes.
    void setLinesWatched(bool watched);
    // A port lost while open is watched for while the entry's reconnect is on: it is
    // reopened with the same settings when its device is back, under its old name or a new
    // one (which the entry then takes), and the receive file goes on where it was.
    bool isWaitingForDevice() const { return m_state == PortState::Waiting; }

    // Receiving, for callers without a port (tests, tools): the frame runs through the port's
    // work as if the port had delivered it, and this returns once it was handled. didRecved
    // is the same without the counting.
    void onFrame(const QByteArray &frame);
    void didRecved(const QByteArray &bytes);
    // The display text of bytes under the entry's settings.
    QString showRecv(const QByteArray &bytes, const QString &tag) const;
    void addRecved(const QString &text);
    // The last kMaxRecvText characters of display text.
    QString recvText() const { return m_text.text(); }
    RecvText &recvTextBuffer() { return m_text; }
    void cleanRecved();
    // Characters appended to the receive text since the entry was made, and how often it was
    // cleared: a viewer that remembers both knows what is new without comparing texts.
    qint64 recvAppended() const { return m_text.appended(); }
    quint64 recvClears() const { return m_text.clears(); }
    // A note for the user in the receive view: the line "*** text ***", on a line of its
    // own, after what was handed to the port's thread before; it is neither written to the
    // receive file nor counted.
    void showNote(const QString &text);
    // Appends a line to the script log (waits for the port's thread; tests and tools).
    void doJsLogSave(const QString &text);

    // Where the receive file of this connect goes, and the script log; none when nothing is
    // recorded (for tests and tools; they wait for the port's thread).
    std::optional<QString> recvFilePath();
    void setRecvFilePath(const std::optional<QString> &path);
    std::optional<QString> jsLogPath();
    // Appends display text to the receive file (waits for the port's thread).
    void doRecvSave(const QString &text);

    // Sending: the bytes go to the port's work, which writes, echoes and counts them.
    void doSendBytes(const QByteArray &bytes);
    // Bytes typed into the port (keyboard mode): written and counted, never echoed, since the
    // device echoes what it takes.
    void doSendTyped(const QByteArray &bytes);
    // The bytes built from text by the send options, with sendCheck appended: the number of
    // bytes sent (0: nothing sent; -1: refused, a character the entry's encoding cannot carry,
    // with a note in the receive view, or a check that cannot be made, as doSendText).
    int doSend(const QString &text);
    // The same with the given options (quick commands): hex text, or text in the entry's
    // encoding; lineEnd appends the entry's line ending; then check after it all. A check that
    // cannot be made (an algorithm the catalogue does not know, a range that leaves no byte)
    // sends nothing and returns -1; a note in the receive view says why, once for a run of
    // such sends.
    int doSendText(const QString &text, bool hex, bool lineEnd, const FrameCheck &check = {});
    int doSendStr();
    // Sends the file sendFileName in pieces, echoing and counting each piece as it is
    // written. Nothing while a file send is under way; a missing file is skipped silently;
    // an unreadable one is logged (once for a run of such tries).
    void doSendFile();
    bool isSendingFile() const { return m_sendingFile; }
    void startRepeatTimer();
    void stopRepeatTimer();
    bool isRepeating() const { return m_repeating; }

    // What each rule of the auto-reply list did since the last connect (or list change).
    RuleStats ruleStats() const;

    // The plot's rows collected on the port's thread while the plot is on.
    void setPlotCollecting(bool on);
    QList<PlotRow> takePlotRows() { return m_plot.take(); }

    // Waits until the port's thread has handled everything handed to it so far (tests, tools).
    void settle();
    // Runs fn with the port's work on its thread and waits for it (tests, tools).
    void inPort(const std::function<void(PortWork &)> &fn);

    std::shared_ptr<AutoReplyList> autoReplyList;
    ComState comState;
    int sendActive = 0;
    int recvActive = 0;

signals:
    // New display text waits to be taken (once until recvTextBuffer().take()).
    void recvChanged();
    // New plot rows wait to be taken (once until takePlotRows()).
    void plotRowsReady();
    // The lost device came back under another name, which the entry took (com()).
    void portRenamed(const QString &name);

private:
    PortThread &thread();
    void post(std::function<void(PortWork &)> fn);
    void postSend(const QByteArray &bytes, bool echo);
    PortSettings currentSettings() const;
    // The state as the window shows it (the bus hears of changes); portReported takes the
    // port thread's reports.
    void portState(PortState state);
    void portReported(PortState state);
    void renamed(const QString &name);
    void quitting();

    ComServices m_services;
    RecvText m_text;
    PlotCollector m_plot;
    ComLines m_lines;
    // The port thread's reports, run on the window's thread in the order they came.
    CallQueue m_reported{this};
    std::unique_ptr<PortThread> m_thread;
    PortState m_state = PortState::Closed;
    ComDriver::ConnectDone m_connectDone;
    bool m_sendingFile = false;
    bool m_repeating = false;
    // What the port's work was handed last.
    std::optional<PortSettings> m_handedSettings;
    std::shared_ptr<AutoReplyList> m_handedList;
    QByteArray m_handedRules;
};
