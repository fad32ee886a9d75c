#pragma once

#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/driver/serial/com_lines.h"
#include "vl_lib/com/entry/com_options.h"
#include "vl_lib/com/entry/com_services.h"
#include "vl_lib/com/entry/com_state.h"
#include "vl_lib/com/entry/file_send.h"
#include "vl_lib/com/driver/serial/reconnect_watch.h"
#include "vl_lib/com/entry/recv_file.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/entry/script_log.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

class AutoReplyList;
class QTimer;

// One port entry: a port as the user keeps it in the port list, with its saved settings
// (options, one element of comList.jsn) and its runtime companions: the driver, the
// counters, the receive text, the activity countdowns, the receive file and the
// repeat-send timer.
//
// Received frames become display lines appended to the receive text, announced on the bus
// and written to the receive file; sends are written by the driver and are echoed and
// counted when their bytes are written. A write that fails or is refused (a full send
// queue) is logged once for a run of such writes; the sends after it go on.
class Com : public QObject, public AutoReplyHost {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRecvText = 524288;

    // The entry of port com (which replaces options.com), with a closed driver of the kind
    // the port name needs. Resolves options.autoReplyName through services.
    explicit Com(const QString &com, ComOptions options = {}, ComServices services = {});
    ~Com() override;

    // Reads every member first, so an unreadable object makes no entry. Throws VlError
    // naming the member for a missing required member or a member of the wrong type.
    static std::shared_ptr<Com> fromJson(const nlohmann::ordered_json &json,
                                         ComServices services = {});
    nlohmann::ordered_json toJson() const;
    // An independent twin with the same settings, id and services, a closed driver of its
    // own, new counters and an empty receive text.
    static std::shared_ptr<Com> from(const Com &other);
    // Takes over an edited twin's settings (not id, not sendStr) and its auto-reply list,
    // and hands the port name and line settings to the driver; nothing when the ids differ.
    void copy(const Com &other);

    // The saved settings. The port name, the line settings and the auto-reply name change
    // through the setters below, which hand them on to the driver or resolve the list.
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

    QString getParameters() const { return options.line.summary(); }
    QString getParityShort() const { return options.line.parityShort(); }

    // Port.
    ComDriver &driver() { return *m_driver; }
    bool isConnected() const;
    // True at once when already connected. With saving on, a fresh receive file is prepared;
    // a path no recording may go to (RecordPath) is logged and nothing is recorded until the
    // next connect. Recording failures are reported anew in each connect. Ends a wait for a
    // lost device. Synchronous: a network port is waited for (up to its time limit) without
    // the event loop, so the window uses doConnectAsync.
    bool doConnect();
    // The same without holding the caller: done runs once with the outcome, before this
    // returns for a serial port, from the event loop for a network port (within 3 s).
    // Meanwhile isConnecting() is true, and doDisconnect cancels. A network port that
    // fails also shows why in the receive view.
    void doConnectAsync(ComDriver::ConnectDone done);
    bool isConnecting() const;
    // The user's disconnect: closes the port, or cancels a connect under way; also ends a file
    // send under way and a wait for a lost device.
    void doDisconnect();

    // DTR, RTS, break, modem inputs and line error counts of the open port.
    ComLines &lines() { return m_lines; }
    const ComLines &lines() const { return m_lines; }
    // A port lost while open is watched for while the entry's reconnect is on: it is
    // reopened with the same settings when its device is back, under its old name or a new
    // one (which the entry then takes), and the receive file goes on where it was.
    bool isWaitingForDevice() const { return m_watch.isWatching(); }
    ReconnectWatch &reconnectWatch() { return m_watch; }
    // Reading the port's lines failed: the port is handled as lost.
    void lineReadFailed(const VlError &error);

    // Receiving. A frame is shown, recorded, counted and announced, then the auto-reply list
    // answers it; didRecved is the same without the counting.
    void onFrame(const QByteArray &frame);
    void didRecved(const QByteArray &bytes);
    QString showRecv(const QByteArray &bytes, const QString &tag) const;
    void addRecved(const QString &text);
    void doRecvSave(const QString &text);
    // The last kMaxRecvText characters of display text.
    const QString &recvText() const;
    void cleanRecved();
    // Characters appended to the receive text since the entry was made, and how often it was
    // cleared: a viewer that remembers both knows what is new without comparing texts.
    qint64 recvAppended() const { return m_recvAppended; }
    quint64 recvClears() const { return m_recvClears; }
    // A note for the user in the receive view: the line "*** text ***", on a line of its
    // own, appended to the receive text and announced like received data; it is neither
    // written to the receive file nor counted.
    void showNote(const QString &text) override;

    // Sending.
    void doSendBytes(const QByteArray &bytes);
    // Sends the bytes a send stands for (each value's low 8 bits) with check appended after
    // them. A check that cannot be made (an algorithm the catalogue does not know, a range
    // that leaves no byte) sends nothing and returns -1; a note in the receive view says why,
    // once for a run of such sends. Otherwise the number of bytes sent.
    int doSendChecked(const QList<int> &values, const FrameCheck &check);
    // The bytes of text by sendHex and sendReturn, with sendCheck appended: the number of bytes
    // sent (0: text gave none; -1: the check could not be made, as doSendChecked).
    int doSend(const QString &text);
    int doSendStr();
    // Sends the file sendFileName in pieces (FileSend), echoing and counting each piece as it
    // is written. Nothing while a file send is under way; a missing file is skipped silently;
    // an unreadable one throws VlError (once for a run of such tries).
    void doSendFile();
    bool isSendingFile() const { return m_fileSend.isRunning(); }
    void startRepeatTimer();
    void stopRepeatTimer();
    bool isRepeating() const { return m_repeatTimer != nullptr; }

    // Script support for auto-reply rules.
    std::optional<QByteArray> &jsVars() override { return m_jsVars; }
    // Appends a line to the script log, resolved at the first line of this entry. When the
    // log cannot be resolved (an empty template, a path no recording may go to, a folder
    // that cannot be made) or written, the line is dropped and one "MDATA" line says why for
    // the run of such lines; a connect starts a new run.
    void doJsLogSave(const QString &text) override;
    void didScriptPlot(const QByteArray &json) override { emit scriptPlotted(json); }
    // A note with the error's first line in the receive view, at most one a second.
    void didScriptFail(const AutoReply &rule, const QString &error) override;
    static constexpr qint64 kScriptNoteGapMs = 1000;
    // What each rule of the auto-reply list did since the last connect (or list change).
    const RuleStats &ruleStats() const { return m_ruleStats; }

    std::optional<QString> recvFilePath;
    std::shared_ptr<AutoReplyList> autoReplyList;
    ComState comState;
    int sendActive = 0;
    int recvActive = 0;
    std::optional<QString> jsLogPath;

signals:
    // Each received frame, for viewers that read what it holds (the plot).
    void frameReceived(const QByteArray &frame);
    // The "plot" values of a script rule's result.
    void scriptPlotted(const QByteArray &json);
    // The lost device came back under another name, which the entry took (com()).
    void portRenamed(const QString &name);

private:
    void useDriverFor(const QString &com);
    void opened();
    void connectFinished(const ComDriver::ConnectResult &result);
    void prepareRecvFile();
    void sendBytes(const QByteArray &bytes, ComDriver::WriteDone then);
    void sendDone(const QByteArray &bytes, const ComDriver::WriteResult &result);
    void showFrame(const QByteArray &bytes);
    void showText(const QString &text);
    void announce(const QString &text);
    void answer(const QByteArray &frame);
    void sendReplies(const QByteArray &frame);
    // Writes one auto-reply of rule to a frame whose last byte came at frameAt.
    void sendReply(const QByteArray &bytes, qsizetype rule, std::int64_t frameAt);
    void resetRuleStats();
    void portLost();
    bool reopenDevice(const DeviceIdentity &device);
    void reconnectNetwork();

    ComServices m_services;
    std::unique_ptr<ComDriver> m_driver;
    std::optional<QByteArray> m_jsVars;
    QString m_recvText;
    qint64 m_recvAppended = 0;
    quint64 m_recvClears = 0;
    RecvFile m_recvFile;
    ScriptLog m_scriptLog;
    FileSend m_fileSend;
    QTimer *m_repeatTimer = nullptr;
    // A run of failed or refused writes, of unreadable send files is under way (its first one
    // was logged).
    bool m_sendFailing = false;
    bool m_sendFileFailing = false;
    // A run of sends whose check could not be made is under way (its first one was noted).
    bool m_checkFailing = false;
    ComLines m_lines{*this};
    ReconnectWatch m_watch{[this](const DeviceIdentity &device) { return reopenDevice(device); }};
    ComDriver::ConnectDone m_connectDone;
    // Since the last script error note; invalid before the first.
    QElapsedTimer m_scriptNoteClock;
    RuleStats m_ruleStats;
    // Counts resets, so that a reply written after one is not counted into the new figures.
    quint64 m_ruleStatsEpoch = 0;
};
