#include "vl_lib/com/entry/port_work.h"

#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/script_error.h"
#include "vl_lib/com/driver/com_driver_factory.h"
#include "vl_lib/com/driver/net/net_port_name.h"
#include "vl_lib/com/driver/serial/reconnect_watch.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/com_state.h"
#include "vl_lib/com/entry/display_line.h"
#include "vl_lib/com/entry/record_path.h"
#include "vl_lib/com/entry/recv_text.h"
#include "vl_lib/com/entry/send_text.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/plot/plot_collector.h"
#include "vl_lib/vl_error.h"

#include <QTimer>

#include <chrono>

namespace {

// Spans moved right by n characters (text put before theirs).
QList<StyleSpan> shifted(const QList<StyleSpan> &spans, qsizetype n)
{
    if (n == 0)
        return spans;
    QList<StyleSpan> out;
    out.reserve(spans.size());
    for (const StyleSpan &span : spans)
        out.append(StyleSpan{span.start + n, span.end + n, span.style});
    return out;
}

} // namespace

PortWork::PortWork(Shared shared, Reports reports)
    : m_shared(shared), m_reports(std::move(reports)),
      m_fileSend([this](const QByteArray &piece, std::function<void(bool)> done) {
          sendBytes(piece, [done = std::move(done)](const ComDriver::WriteResult &result) {
              done(!result.error);
          });
      })
{
    m_fileSend.onFinished = [this] {
        if (m_reports.sendingFile)
            m_reports.sendingFile(false);
    };
    m_lines = std::make_unique<LineWatch>(LineWatch::Reports{
        [this](const LineState &state) {
            if (m_reports.lines)
                m_reports.lines(state);
        },
        [this](const QString &note) { showNote(note); },
        [this](const VlError &error) { lineReadFailed(error); }});
    m_watch = std::make_unique<ReconnectWatch>(
        [this](const DeviceIdentity &device) { return reopenDevice(device); });
}

PortWork::~PortWork()
{
    // Sends still queued complete (and are echoed) while the work is whole.
    stopRepeat();
    disconnectPort();
}

void PortWork::setSettings(const Settings &settings)
{
    const bool lineChanged = settings.options.line != m_settings.options.line;
    m_settings = settings;
    showPiece(m_decoding.follow(m_settings.options), QStringLiteral("RECV"));
    // An open port takes new line settings at once; a closed driver takes a new name.
    if (m_driver && (m_driver->isConnected() || m_driver->isConnecting())) {
        if (lineChanged)
            ErrorCapture::run([&] { m_driver->doConfig(m_settings.options.line); });
    } else if (m_driver) {
        m_driver->setComId(m_settings.options.com);
    }
}

void PortWork::setRules(std::shared_ptr<AutoReplyList> rules)
{
    m_rules = std::move(rules);
    resetRuleStats();
}

void PortWork::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (m_reports.state)
        m_reports.state(state);
}

void PortWork::ensureDriver()
{
    // A closed driver of another kind than the name needs is replaced; otherwise the driver
    // takes the name (an open port keeps its own).
    const QString &com = m_settings.options.com;
    if (m_driver && (m_driver->isConnected() || m_driver->isConnecting() ||
                     ComDriverFactory::suits(*m_driver, com))) {
        m_driver->setComId(com);
        return;
    }
    m_driver = ComDriverFactory::create(com);
    m_driver->onFrame = [this](const QByteArray &frame) { onFrame(frame); };
    m_driver->onLost = [this] { portLost(); };
}

bool PortWork::isConnected() const
{
    return m_driver && m_driver->isConnected();
}

ComDriver::ConnectResult PortWork::connectPort()
{
    if (isConnected())
        return ComDriver::ConnectResult::opened();
    m_watch->stop();
    ensureDriver();
    // The caller waits for the outcome: only that is reported.
    const ComDriver::ConnectResult result =
        m_driver->doConnect(m_settings.options.line, m_settings.options.gapTime);
    if (result.ok)
        opened();
    else
        setState(State::Closed);
    return result;
}

void PortWork::connectPortAsync()
{
    if (isConnected() || (m_driver && m_driver->isConnecting())) {
        // A second request while one is under way is refused; the first goes on.
        if (m_reports.connected)
            m_reports.connected(isConnected() ? ComDriver::ConnectResult::opened()
                                              : ComDriver::ConnectResult::failed());
        return;
    }
    m_watch->stop();
    ensureDriver();
    setState(State::Connecting);
    m_connectAsked = true;
    m_driver->doConnectAsync(
        m_settings.options.line, m_settings.options.gapTime,
        [this](const ComDriver::ConnectResult &result) { connectFinished(result); });
}

void PortWork::connectFinished(const ComDriver::ConnectResult &result)
{
    if (result.ok)
        opened();
    else
        setState(State::Closed);
    if (!result.ok && !result.cancelled && !result.reason.isEmpty())
        showNote(Com::tr("连接失败: %1").arg(result.reason));
    if (std::exchange(m_connectAsked, false) && m_reports.connected)
        m_reports.connected(result);
}

void PortWork::opened()
{
    resetRuleStats();
    m_scriptLog.newRun();
    if (m_settings.options.recvSave)
        prepareRecvFile();
    m_lines->opened(*m_driver, m_settings.options.line);
    setState(State::Open);
}

void PortWork::prepareRecvFile()
{
    // Every connect with saving on starts a fresh file; it is prepared before any line can be
    // appended to it.
    m_recvFile.close();
    const QString path =
        MConfig::STRConvert(m_settings.options.recvFileName, m_settings.options.com);
    if (const QString why = RecordPath::refusal(path); !why.isEmpty()) {
        m_recvFilePath.reset();
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("receive file %1 refused: %2; nothing is recorded in this connect")
                    .arg(RecordPath::shown(path), why));
        return;
    }
    m_recvFilePath = path;
    ErrorCapture::run([&] { MConfig::doPathReady(path); });
}

void PortWork::disconnectPort()
{
    showPiece(m_decoding.flush(), QStringLiteral("RECV"));
    m_fileSend.cancel();
    m_watch->stop();
    if (m_driver)
        m_driver->doDisconnect();
    m_lines->closed();
    m_recvFile.close();
    if (std::exchange(m_connectAsked, false) && m_reports.connected)
        m_reports.connected(ComDriver::ConnectResult::cancel(QString()));
    setState(State::Closed);
}

void PortWork::setLine(const LineSettings &line)
{
    m_settings.options.line = line;
    if (m_driver)
        m_driver->doConfig(line);
}

void PortWork::portLost()
{
    m_fileSend.cancel();
    m_recvFile.close();
    m_lines->closed();
    const std::optional<DeviceIdentity> device = m_driver->deviceIdentity();
    if (m_settings.options.reconnect && device) {
        const QString &com = m_settings.options.com;
        showNote(NetPortName::isNetwork(device->name)
                     ? Com::tr("%1 的连接已断开, 正在重新连接").arg(com)
                     : Com::tr("%1 已断开, 等待设备重新接入").arg(com));
        m_watch->start(*device);
        setState(State::Waiting);
        return;
    }
    setState(State::Closed);
}

void PortWork::lineReadFailed(const VlError &error)
{
    if (!isConnected())
        return;
    ErrorCapture::run([&] {
        throw VlError(m_settings.options.com + QStringLiteral(": ") + error.message(),
                      error.code());
    });
    // What arrived before is still delivered, as when the reader finds the port gone.
    m_driver->framer().flush();
    m_driver->doDisconnect();
    portLost();
}

bool PortWork::reopenDevice(const DeviceIdentity &device)
{
    if (NetPortName::isNetwork(device.name)) {
        reconnectNetwork();
        return false;
    }
    const std::optional<QString> name = ComDriverFactory::locate(device);
    if (!name)
        return false;
    const bool renamed = *name != m_settings.options.com;
    if (renamed) {
        m_settings.options.com = *name;
        ensureDriver();
    }
    // The same settings; the receive file is not prepared again: the recording goes on.
    if (!m_driver->doConnect(m_settings.options.line, m_settings.options.gapTime))
        return false;
    if (renamed && m_reports.renamed)
        m_reports.renamed(*name);
    reopened(Com::tr("设备已重新接入: %1").arg(*name));
    return true;
}

void PortWork::reconnectNetwork()
{
    // One attempt at a time; the watch goes on looking until one succeeds, and the user's
    // disconnect stops both.
    if (m_driver->isConnecting())
        return;
    m_driver->doConnectAsync(m_settings.options.line, m_settings.options.gapTime,
                             [this](const ComDriver::ConnectResult &result) {
                                 if (!result.ok || !m_watch->isWatching())
                                     return;
                                 m_watch->stop();
                                 reopened(Com::tr("已重新连接: %1")
                                              .arg(m_settings.options.com));
                             });
}

void PortWork::reopened(const QString &note)
{
    m_lines->opened(*m_driver, m_settings.options.line);
    showNote(note);
    setState(State::Open);
}

// Receiving.

void PortWork::onFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    // The frame is counted (before the window can see it) and shown before its replies are
    // built and queued.
    m_shared.counters.doAddRecv(frame.size());
    const bool bad = checkFails(frame);
    if (bad)
        m_shared.counters.doAddRecvBad();
    if (frameTap)
        frameTap(frame);
    showFrame(frame, bad);
    plotFrame(frame);
    answer(frame, bad);
}

void PortWork::didRecved(const QByteArray &bytes)
{
    const bool bad = checkFails(bytes);
    showFrame(bytes, bad);
    plotFrame(bytes);
    answer(bytes, bad);
}

bool PortWork::checkFails(const QByteArray &frame) const
{
    // An algorithm the catalogue does not know checks nothing: no frame is marked for it.
    const FrameCheck &check = m_settings.options.recvCheck;
    if (!check.isSet())
        return false;
    const FrameCheck::Verdict verdict = check.verify(frame);
    return verdict == FrameCheck::Verdict::Mismatch || verdict == FrameCheck::Verdict::TooShort;
}

void PortWork::finish()
{
    if (isConnected())
        m_driver->framer().flush();
    showPiece(m_decoding.flush(), QStringLiteral("RECV"));
    m_recvFile.close();
}

void PortWork::showFrame(const QByteArray &bytes, bool bad)
{
    if (m_decoding.isOn())
        showPiece(m_decoding.decode(bytes), QStringLiteral("RECV"), bad);
    else
        showText(DisplayLine::format(m_settings.options, bytes, QStringLiteral("RECV"), bad));
}

void PortWork::showPiece(const DisplayPiece &piece, const QString &tag, bool bad)
{
    if (piece.isEmpty())
        return;
    const ComOptions &options = m_settings.options;
    const QString head = DisplayLine::head(options, tag, bad);
    if (!DisplayLine::hasHead(options)) {
        // The text runs on: the device may rewrite the end of its last line. A bad frame's
        // mark goes before its text.
        m_shared.text.appendLive(piece.retract, head + piece.text,
                                 shifted(piece.spans, head.size()), piece.cursorBack);
        if (options.recvSave && !piece.fileText.isEmpty())
            recordText(head + piece.fileText);
        return;
    }
    // A line of its own behind its head; what the piece takes back of earlier lines stays.
    if (piece.text.isEmpty() && piece.fileText.isEmpty())
        return;
    m_shared.text.append(head + piece.text + u'\n', shifted(piece.spans, head.size()));
    if (options.recvSave)
        recordText(head + piece.fileText + u'\n');
}

void PortWork::showText(const QString &text)
{
    if (text.isEmpty())
        return;
    m_shared.text.append(text);
    if (m_settings.options.recvSave)
        recordText(text);
}

void PortWork::recordText(const QString &text)
{
    if (m_recvFilePath)
        m_recvFile.append(*m_recvFilePath, text);
}

void PortWork::plotFrame(const QByteArray &frame)
{
    if (!m_shared.plot.isCollecting())
        return;
    // Each line takes the time its end arrived; a frame that did not come from the reader
    // (a test's, a replay's) arrived now.
    const GapFramer::Stamps *stamps = m_driver ? &m_driver->framer().frameStamps() : nullptr;
    const double now = PlotCollector::now();
    std::vector<PlotCollector::Arrival> arrivals;
    if (stamps && !stamps->empty() && stamps->back().end == frame.size()) {
        const auto steadyNow = GapFramer::Clock::now();
        arrivals.reserve(stamps->size());
        for (const GapFramer::Stamp &stamp : *stamps) {
            const double ago = std::chrono::duration<double>(steadyNow - stamp.at).count();
            arrivals.push_back({stamp.end, now - ago});
        }
    } else {
        arrivals.push_back({frame.size(), now});
    }
    m_shared.plot.addBytes(frame, arrivals);
}

void PortWork::answer(const QByteArray &frame, bool bad)
{
    if (!m_settings.options.autoReplyEnable || !m_rules)
        return;
    // A frame whose check did not match is counted; with answers only for matching frames,
    // no rule sees it.
    const bool refused = bad && m_settings.options.autoReplyCheckedOnly;
    if (bad) {
        std::lock_guard lock(m_statsMutex);
        m_ruleStats.didSeeBadFrame(refused);
    }
    if (refused)
        return;
    // The whole list answers before anything is sent; each reply is one write.
    std::int64_t frameAt = m_driver ? m_driver->framer().lastByteAt() : 0;
    if (frameAt == 0)
        frameAt = RuleStats::now();
    const AutoReplyList::Answer answer = m_rules->answer(frame, *this);
    {
        std::lock_guard lock(m_statsMutex);
        m_ruleStats.count(answer);
    }
    if (answer.failure) {
        const AutoReply &rule = *m_rules->autoReply[answer.failure->rule];
        MLog::e(QStringLiteral("MDATA"), answer.failure->message);
        noteScriptFailure(answer.failure->rule, answer.failure->message,
                          rule.sendScriptFile().value_or(QString()));
    }
    // A reply whose check could not be made is not sent; noted once for a run of such frames.
    if (answer.checkFailures.isEmpty()) {
        m_replyCheckFailing = false;
    } else if (!std::exchange(m_replyCheckFailing, true)) {
        const AutoReplyList::Failure &failure = answer.checkFailures.first();
        showNote(Com::tr("规则 %1 的回复未发送: %2").arg(failure.rule + 1).arg(failure.message));
    }
    for (const AutoReplyList::RuleReply &reply : answer.replies)
        sendReply(reply.bytes, reply.rule, frameAt);
}

void PortWork::sendReply(const QByteArray &bytes, qsizetype rule, std::int64_t frameAt)
{
    sendBytes(bytes, [this, rule, frameAt, epoch = m_ruleStatsEpoch](
                         const ComDriver::WriteResult &result) {
        if (result.error || epoch != m_ruleStatsEpoch)
            return;
        std::lock_guard lock(m_statsMutex);
        m_ruleStats.didSend(rule, RuleStats::now() - frameAt);
    });
}

void PortWork::resetRuleStats()
{
    std::lock_guard lock(m_statsMutex);
    m_ruleStats.reset();
    ++m_ruleStatsEpoch;
}

RuleStats PortWork::ruleStats() const
{
    std::lock_guard lock(m_statsMutex);
    return m_ruleStats;
}

// Sending.

void PortWork::send(const QByteArray &bytes, bool echo)
{
    sendBytes(bytes, {}, echo);
}

void PortWork::sendBuilt(const SendText::Built &built)
{
    if (built.checkFailed()) {
        if (!std::exchange(m_checkFailing, true))
            showNote(Com::tr("未发送: %1").arg(built.checkError));
        return;
    }
    m_checkFailing = false;
    if (!built.bytes.isEmpty())
        send(built.bytes);
}

void PortWork::sendBytes(const QByteArray &bytes, ComDriver::WriteDone then, bool echo)
{
    auto done = [this, bytes, echo, then = std::move(then)](const ComDriver::WriteResult &result) {
        sendDone(bytes, result, echo);
        if (then)
            then(result);
    };
    if (!m_driver) {
        // Never connected: nothing is written, as on a closed port.
        done(ComDriver::WriteResult{});
        return;
    }
    m_driver->doSend(bytes, std::move(done));
}

void PortWork::sendDone(const QByteArray &bytes, const ComDriver::WriteResult &result, bool echo)
{
    // A failed or refused write is abandoned: not echoed, not counted, and logged like any
    // error, but only the first of a run of them (a repeat timer meeting a full queue would
    // log at every tick). It never reaches the sender: the sends after it go on.
    if (result.error) {
        if (!std::exchange(m_sendFailing, true)) {
            const VlError error(QStringLiteral("%1 (%2 bytes not sent)")
                                    .arg(result.error->message())
                                    .arg(bytes.size() - result.written),
                                result.error->code());
            ErrorCapture::run([&] { throw error; });
        }
        return;
    }
    m_sendFailing = false;
    m_shared.counters.doAddSend(result.written);
    if (!m_settings.options.showSend || !echo)
        return;
    if (m_decoding.isOn())
        showPiece(RecvDecoding::once(m_settings.options, bytes), QStringLiteral("SEND"));
    else
        showText(DisplayLine::format(m_settings.options, bytes, QStringLiteral("SEND")));
}

void PortWork::sendFile()
{
    // A repeat tick while the file is still on its way adds nothing.
    const ComOptions &options = m_settings.options;
    if (!options.sendFile || m_fileSend.isRunning())
        return;
    QString reason;
    switch (m_fileSend.start(options.sendFileName, &reason)) {
    case OutsideFile::Read::Missing:
        return;
    case OutsideFile::Read::Ok:
        m_sendFileFailing = false;
        if (m_fileSend.isRunning() && m_reports.sendingFile)
            m_reports.sendingFile(true);
        return;
    case OutsideFile::Read::Failed:
        if (!std::exchange(m_sendFileFailing, true))
            throw VlError(QStringLiteral("cannot read %1: %2").arg(options.sendFileName, reason));
        return;
    }
}

void PortWork::startRepeat()
{
    const ComOptions &options = m_settings.options;
    if (!options.sendRepeat || options.sendRepeatMs < 10 || options.sendStr.isEmpty())
        return;
    stopRepeat();
    m_repeatRefused = false;
    m_repeatTimer = new QTimer(this);
    connect(m_repeatTimer, &QTimer::timeout, this,
            [this] { ErrorCapture::run([this] { repeatTick(); }); });
    m_repeatTimer->start(options.sendRepeatMs);
}

void PortWork::repeatTick()
{
    // The settings are read at each tick. A text the entry's encoding refuses is noted once
    // for a run of such ticks.
    if (m_settings.options.sendFile) {
        sendFile();
        return;
    }
    const SendText::Built built = SendText::build(m_settings.options, m_settings.options.sendStr);
    if (built.refused()) {
        if (!std::exchange(m_repeatRefused, true))
            showNote(built.note);
        return;
    }
    m_repeatRefused = false;
    sendBuilt(built);
}

void PortWork::stopRepeat()
{
    delete m_repeatTimer;
    m_repeatTimer = nullptr;
}

// Script rules.

void PortWork::doJsLogSave(const QString &text)
{
    ScriptLog::Resolve resolve;
    if (m_settings.scriptLog) {
        resolve = [tpl = m_settings.scriptLogTemplate](const QString &com) {
            return tpl ? MConfig::readyFile(*tpl, com) : QString();
        };
    }
    m_scriptLog.write(m_jsLogPath, resolve, m_settings.options.com, text);
}

void PortWork::didScriptPlot(const QByteArray &json)
{
    m_shared.plot.addScriptValues(json, PlotCollector::now());
}

void PortWork::didScriptFail(const AutoReply &rule, const QString &error)
{
    qsizetype index = -1;
    if (m_rules) {
        for (qsizetype i = 0; i < m_rules->autoReply.size(); ++i) {
            if (m_rules->autoReply[i].get() == &rule)
                index = i;
        }
    }
    if (index >= 0) {
        std::lock_guard lock(m_statsMutex);
        m_ruleStats.didFail(index);
    }
    noteScriptFailure(index, error, rule.sendScriptFile().value_or(QString()));
}

void PortWork::noteScriptFailure(qsizetype rule, const QString &message, const QString &script)
{
    // A note with the error's first line, at most one a second however many frames fail.
    if (m_scriptNoteClock.isValid() && m_scriptNoteClock.elapsed() < kScriptNoteGapMs)
        return;
    m_scriptNoteClock.start();
    const ScriptError failure = ScriptError::fromText(script, message);
    QString text = failure.message.section(u'\n', 0, 0);
    if (failure.line > 0)
        text = Com::tr("第 %1 行: %2").arg(failure.line).arg(text);
    showNote(rule >= 0 ? Com::tr("脚本规则 %1 出错: %2").arg(rule + 1).arg(text)
                       : Com::tr("脚本规则出错: %1").arg(text));
}

void PortWork::showNote(const QString &text)
{
    m_shared.text.appendNote(text);
}
