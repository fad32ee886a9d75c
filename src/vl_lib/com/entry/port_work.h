#pragma once

#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/entry/file_send.h"
#include "vl_lib/com/entry/line_watch.h"
#include "vl_lib/com/entry/port_settings.h"
#include "vl_lib/com/entry/recv_decoding.h"
#include "vl_lib/com/entry/recv_file.h"
#include "vl_lib/com/entry/script_log.h"
#include "vl_lib/com/entry/send_text.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class AutoReplyList;
class ComState;
class PlotCollector;
class QTimer;
class RecvText;
class ReconnectWatch;

// The work of one port entry's port, on the entry's own thread (PortThread): the driver and
// its framing, the display lines of what is received and sent, the receive file and the
// script log, the auto-reply rules with their limits, pause and figures, sends, file sends
// and the repeat timer, the port's lines and the watch for a lost device. The window's side
// (Com) hands it the entry's settings and the rules as copies and asks it to connect, send
// and so on by posting calls to this thread; it never waits here, and this side never waits
// for the window: what the window shows it takes from the shared display text, counters and
// plot rows at its own pace, and the reports below run on this thread and only post.
//
// Everything here runs on the port's thread, except ruleStats(), which any thread may call.
class PortWork : public QObject, private AutoReplyHost {
    Q_OBJECT
public:
    using State = PortState;
    using Settings = PortSettings;

    // What the window's side is told; each runs on this thread and must only post.
    struct Reports {
        std::function<void(State)> state;
        // The outcome of a connect the window asked for.
        std::function<void(const ComDriver::ConnectResult &)> connected;
        // The lost device came back under another name, which the entry takes.
        std::function<void(const QString &)> renamed;
        std::function<void(const LineState &)> lines;
        std::function<void(bool running)> sendingFile;
    };

    // What the window and this thread share: the display text, the counters and the plot
    // rows. They outlive this object.
    struct Shared {
        RecvText &text;
        ComState &counters;
        PlotCollector &plot;
    };

    // Script error notes come at most this often.
    static constexpr qint64 kScriptNoteGapMs = 1000;

    PortWork(Shared shared, Reports reports);
    ~PortWork() override;

    void setSettings(const Settings &settings);
    const Settings &settings() const { return m_settings; }
    // The rules to answer with: a copy of this port's own (its script runtimes, globals and
    // pauses are this port's), or none. New rules start the figures again.
    void setRules(std::shared_ptr<AutoReplyList> rules);

    // Port. A connect with recording on prepares a fresh receive file; a lost device is
    // watched for while the entry's reconnect is on.
    ComDriver::ConnectResult connectPort();
    void connectPortAsync();
    void disconnectPort();
    bool isConnected() const;
    State state() const { return m_state; }
    // The driver, made at the first connect (tests look at it on this thread).
    ComDriver *driver() { return m_driver.get(); }
    LineWatch &lines() { return *m_lines; }
    ReconnectWatch &reconnectWatch() { return *m_watch; }
    void setLine(const LineSettings &line);

    // Receiving. A frame is shown, recorded, counted and plotted, then the rules answer it;
    // didRecved is the same without the counting. With a receive check set, a frame whose
    // check does not match is marked in the display text and counted (recvBadCount, the
    // rules' figures), and left unanswered when auto-reply answers only matching frames.
    void onFrame(const QByteArray &frame);
    void didRecved(const QByteArray &bytes);
    // The program ends: a frame whose gap has not passed yet is handed on all the same, and
    // the recordings write out what they hold.
    void finish();
    // Where the receive file of this connect goes; none when nothing is recorded.
    const std::optional<QString> &recvFilePath() const { return m_recvFilePath; }
    void setRecvFilePath(const std::optional<QString> &path) { m_recvFilePath = path; }
    // Appends display text to the receive file of this connect, if there is one.
    void recordText(const QString &text);
    const std::optional<QString> &jsLogPath() const { return m_jsLogPath; }

    // Sending: written by the driver, then echoed and counted. A write that fails or is
    // refused (a full send queue) is logged once for a run of such writes; the sends after
    // it go on. Typed keys (echo false) are never echoed: the device echoes what it takes.
    void send(const QByteArray &bytes, bool echo = true);
    // A send of the send box or a quick command: its bytes are sent; one whose check could not
    // be made sends nothing and is noted, once for a run of such sends.
    void sendBuilt(const SendText::Built &built);
    // The entry's send file in pieces (FileSend); nothing while one is on its way or when it
    // is missing; an unreadable one is logged once for a run of such tries.
    void sendFile();
    void startRepeat();
    void stopRepeat();

    // What each rule did since the last connect or change of rules; any thread.
    RuleStats ruleStats() const;

    // Runs with each received frame as it is handled, on this thread (for tests that look at
    // what arrived).
    std::function<void(const QByteArray &frame)> frameTap;
    // The script state the rules hand from frame to frame.
    const std::optional<QByteArray> &scriptState() const { return m_jsVars; }
    // A note in the terminal ("*** text ***"), and a line of the script log.
    void note(const QString &text) { showNote(text); }
    void writeScriptLog(const QString &text) { doJsLogSave(text); }

private:
    // AutoReplyHost.
    std::optional<QByteArray> &jsVars() override { return m_jsVars; }
    void doJsLogSave(const QString &text) override;
    void didScriptPlot(const QByteArray &json) override;
    void didScriptFail(const AutoReply &rule, const QString &error) override;
    void showNote(const QString &text) override;

    void setState(State state);
    void ensureDriver();
    void opened();
    void connectFinished(const ComDriver::ConnectResult &result);
    void prepareRecvFile();
    void portLost();
    void lineReadFailed(const VlError &error);
    bool reopenDevice(const DeviceIdentity &device);
    void reconnectNetwork();
    void reopened(const QString &note);

    // Whether the frame's trailing check fails the entry's receive check (none set: false).
    bool checkFails(const QByteArray &frame) const;
    void showFrame(const QByteArray &bytes, bool bad);
    void showText(const QString &text);
    void showPiece(const DisplayPiece &piece, const QString &tag, bool bad = false);
    void plotFrame(const QByteArray &frame);
    void answer(const QByteArray &frame, bool bad);
    void noteScriptFailure(qsizetype rule, const QString &message, const QString &script);
    void sendBytes(const QByteArray &bytes, ComDriver::WriteDone then, bool echo = true);
    void sendDone(const QByteArray &bytes, const ComDriver::WriteResult &result, bool echo);
    void repeatTick();
    void sendReply(const QByteArray &bytes, qsizetype rule, std::int64_t frameAt);
    void resetRuleStats();

    Shared m_shared;
    Reports m_reports;
    Settings m_settings;
    State m_state = State::Closed;
    std::unique_ptr<ComDriver> m_driver;
    std::shared_ptr<AutoReplyList> m_rules;
    std::optional<QByteArray> m_jsVars;
    std::optional<QString> m_recvFilePath;
    std::optional<QString> m_jsLogPath;
    RecvFile m_recvFile;
    // Received text decoded in the entry's encoding, with colours and control symbols.
    RecvDecoding m_decoding;
    ScriptLog m_scriptLog;
    FileSend m_fileSend;
    std::unique_ptr<LineWatch> m_lines;
    std::unique_ptr<ReconnectWatch> m_watch;
    QTimer *m_repeatTimer = nullptr;
    // A run of failed or refused writes, of unreadable send files is under way (its first one
    // was logged).
    bool m_sendFailing = false;
    bool m_sendFileFailing = false;
    // A run of sends whose check could not be made is under way (its first one was noted).
    bool m_checkFailing = false;
    // A run of frames with a rule's reply whose check could not be made (its first was noted).
    bool m_replyCheckFailing = false;
    // The repeated send text is refused by the entry's encoding (its note was shown).
    bool m_repeatRefused = false;
    // A connect the window asked for and has not been told about yet.
    bool m_connectAsked = false;
    // Since the last script error note; invalid before the first.
    QElapsedTimer m_scriptNoteClock;
    mutable std::mutex m_statsMutex;
    RuleStats m_ruleStats;
    // Counts resets, so that a reply written after one is not counted into the new figures.
    quint64 m_ruleStatsEpoch = 0;
};
