#include "vl_lib/com/entry/com.h"

#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/entry/display_line.h"
#include "vl_lib/com/entry/port_thread.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/com/entry/send_text.h"
#include "vl_lib/data_file.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/m_event.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace {

// The line settings with one of them changed.
template <typename T>
LineSettings changed(LineSettings line, T LineSettings::*setting, const T &value)
{
    line.*setting = value;
    return line;
}

} // namespace

Com::Com(const QString &com, ComOptions opts, ComServices services)
    : options(std::move(opts)), m_services(std::move(services)),
      m_lines(ComLines::Control{
          [this](bool on) { post([on](PortWork &work) { work.lines().setDtr(on); }); },
          [this](bool on) { post([on](PortWork &work) { work.lines().setRts(on); }); },
          [this](int ms) { post([ms](PortWork &work) { work.lines().sendBreak(ms); }); },
          [this] { post([](PortWork &work) { work.lines().poll(); }); },
          [this] { return options.line.flow; }})
{
    options.com = com;
    setAutoReplyName(options.autoReplyName);
    // Whatever thread appended: the window hears of it from its own event loop.
    m_text.setChangedHandler([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit recvChanged();
                MEvent::instance().eventBusSend(MEventType::show_recv,
                                                QVariantMap{{QStringLiteral("id"), options.id}});
            },
            Qt::QueuedConnection);
    });
    m_plot.setChangedHandler([this] {
        QMetaObject::invokeMethod(this, [this] { emit plotRowsReady(); }, Qt::QueuedConnection);
    });
    // At the end of the program a frame whose gap has not passed yet is shown and recorded
    // all the same, and the receive file then writes it out.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { quitting(); });
}

Com::~Com()
{
    // The port's thread closes the port and writes out the recordings before it ends; a
    // connect under way ends without telling its caller.
    m_connectDone = nullptr;
    m_thread.reset();
}

PortThread &Com::thread()
{
    if (!m_thread) {
        PortWork::Reports reports;
        // Each report comes on the port's thread and is taken on the window's.
        auto onWindow = [this](auto fn) {
            return [this, fn](auto... args) { m_reported.post([fn, args...] { fn(args...); }); };
        };
        reports.state = onWindow([this](PortState state) { portReported(state); });
        reports.connected = onWindow([this](const ComDriver::ConnectResult &result) {
            if (auto done = std::exchange(m_connectDone, nullptr))
                done(result);
        });
        reports.renamed = onWindow([this](const QString &name) { renamed(name); });
        reports.lines = onWindow([this](const LineState &state) { m_lines.update(state); });
        reports.sendingFile = onWindow([this](bool running) { m_sendingFile = running; });
        m_thread = std::make_unique<PortThread>(PortWork::Shared{m_text, comState, m_plot},
                                                std::move(reports));
        m_thread->startWork();
        m_handedSettings.reset();
        m_handedList.reset();
        m_handedRules.clear();
        syncSettings();
    }
    return *m_thread;
}

void Com::post(std::function<void(PortWork &)> fn)
{
    thread().post(std::move(fn));
}

void Com::settle()
{
    if (m_thread)
        m_thread->call([](PortWork &) {});
}

void Com::inPort(const std::function<void(PortWork &)> &fn)
{
    thread().call(fn);
}

std::shared_ptr<Com> Com::fromJson(const nlohmann::ordered_json &json, ComServices services)
{
    ComOptions read = ComOptions::fromJson(json);
    const QString com = read.com;
    return std::make_shared<Com>(com, std::move(read), std::move(services));
}

nlohmann::ordered_json Com::toJson() const
{
    return options.toJson();
}

std::shared_ptr<Com> Com::from(const Com &other)
{
    return std::make_shared<Com>(other.options.com, other.options, other.m_services);
}

void Com::copy(const Com &other)
{
    if (other.options.id != options.id)
        return;
    // Everything but the id (the same) and the send text.
    ComOptions next = other.options;
    next.sendStr = options.sendStr;
    options = std::move(next);
    autoReplyList = other.autoReplyList;
    syncSettings();
}

void Com::setCom(const QString &com)
{
    options.com = com;
    syncSettings();
}

void Com::setBaudrate(int baudrate)
{
    setLine(changed(options.line, &LineSettings::baudrate, baudrate));
}

void Com::setDatabits(int databits)
{
    setLine(changed(options.line, &LineSettings::databits, databits));
}

void Com::setStopbits(int stopbits)
{
    setLine(changed(options.line, &LineSettings::stopbits, stopbits));
}

void Com::setParity(const QString &parity)
{
    setLine(changed(options.line, &LineSettings::parity, parity));
}

void Com::setLinesWatched(bool watched)
{
    post([watched](PortWork &work) { work.lines().setWatched(watched); });
}

void Com::setLine(const LineSettings &line)
{
    options.line = line;
    syncSettings();
}

void Com::setAutoReplyName(const std::optional<QString> &name)
{
    if (name && !name->isEmpty()) {
        autoReplyList =
            m_services.findAutoReplyList ? m_services.findAutoReplyList(*name) : nullptr;
        if (autoReplyList) {
            options.autoReplyName = name;
            syncSettings();
            return;
        }
    }
    options.autoReplyName.reset();
    options.autoReplyEnable = false;
    syncSettings();
}

PortSettings Com::currentSettings() const
{
    PortSettings settings;
    settings.options = options;
    settings.scriptLog = bool(m_services.scriptLogTemplate);
    if (m_services.scriptLogTemplate)
        settings.scriptLogTemplate = m_services.scriptLogTemplate();
    return settings;
}

void Com::syncSettings()
{
    // Before the port's work exists there is nothing to hand over: it takes them when made.
    if (!m_thread)
        return;
    PortSettings settings = currentSettings();
    if (m_handedSettings != settings) {
        m_handedSettings = settings;
        m_thread->post([settings](PortWork &work) { work.setSettings(settings); });
    }
    // The port answers with a copy of the rules of its own, made anew when they change.
    QByteArray rules = autoReplyList ? DataFile::compact(autoReplyList->toJson()) : QByteArray();
    if (autoReplyList != m_handedList || rules != m_handedRules) {
        m_handedList = autoReplyList;
        m_handedRules = std::move(rules);
        std::shared_ptr<AutoReplyList> copy =
            autoReplyList ? AutoReplyList::from(*autoReplyList) : nullptr;
        m_thread->post([copy](PortWork &work) { work.setRules(copy); });
    }
}

// Port.

ComDriver::ConnectResult Com::doConnect()
{
    if (isConnected())
        return ComDriver::ConnectResult::opened();
    PortThread &port = thread();
    syncSettings();
    ComDriver::ConnectResult result;
    LineState lines;
    port.call([&](PortWork &work) {
        result = work.connectPort();
        lines = work.lines().state();
    });
    portState(result.ok ? PortState::Open : PortState::Closed);
    // The caller waited: it sees the lines as the port has them now.
    m_lines.update(lines);
    return result;
}

void Com::doConnectAsync(ComDriver::ConnectDone done)
{
    if (isConnected() || isConnecting()) {
        // A second request while one is under way is refused; the first goes on.
        if (done)
            done(isConnected() ? ComDriver::ConnectResult::opened()
                               : ComDriver::ConnectResult::failed());
        return;
    }
    PortThread &port = thread();
    syncSettings();
    m_connectDone = std::move(done);
    portState(PortState::Connecting);
    port.post([](PortWork &work) { work.connectPortAsync(); });
}

void Com::doDisconnect()
{
    portState(PortState::Closed);
    if (!m_thread)
        return;
    LineState lines;
    m_thread->call([&lines](PortWork &work) {
        work.disconnectPort();
        lines = work.lines().state();
    });
    m_lines.update(lines);
}

void Com::doDisconnectAsync()
{
    portState(PortState::Closed);
    if (m_thread)
        m_thread->post([](PortWork &work) { work.disconnectPort(); });
}

void Com::portState(PortState state)
{
    if (state == m_state)
        return;
    m_state = state;
    MEvent::instance().eventBusSend(MEventType::update_list);
}

void Com::portReported(PortState state)
{
    const bool wasOpen = m_state == PortState::Open;
    if (state == m_state)
        return;
    portState(state);
    // The port opened or closed by itself (a lost device, a reconnect): the terminal side
    // follows. The answer to a connect asked for here is the asker's to pass on.
    if (wasOpen != (state == PortState::Open) && !m_connectDone)
        MEvent::instance().eventBusSend(MEventType::update_right, options.id);
}

void Com::renamed(const QString &name)
{
    options.com = name;
    m_handedSettings.reset();
    emit portRenamed(name);
}

void Com::quitting()
{
    ErrorCapture::run([this] {
        if (m_thread)
            m_thread->call([](PortWork &work) { work.finish(); });
    });
}

// Receiving.

void Com::onFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    recvActive = 6;
    PortThread &port = thread();
    syncSettings();
    port.call([&frame](PortWork &work) { work.onFrame(frame); });
}

void Com::didRecved(const QByteArray &bytes)
{
    PortThread &port = thread();
    syncSettings();
    port.call([&bytes](PortWork &work) { work.didRecved(bytes); });
}

QString Com::showRecv(const QByteArray &bytes, const QString &tag) const
{
    return DisplayLine::format(options, bytes, tag);
}

void Com::addRecved(const QString &text)
{
    m_text.append(text);
}

void Com::cleanRecved()
{
    m_text.clear();
}

void Com::showNote(const QString &text)
{
    // In order with the sends and frames handed to the port's thread before it.
    if (m_thread)
        m_thread->post([text](PortWork &work) { work.note(text); });
    else
        m_text.appendNote(text);
}

void Com::doJsLogSave(const QString &text)
{
    thread().call([&text](PortWork &work) { work.writeScriptLog(text); });
}

std::optional<QString> Com::recvFilePath()
{
    std::optional<QString> path;
    if (m_thread)
        m_thread->call([&path](PortWork &work) { path = work.recvFilePath(); });
    return path;
}

void Com::setRecvFilePath(const std::optional<QString> &path)
{
    thread().call([&path](PortWork &work) { work.setRecvFilePath(path); });
}

std::optional<QString> Com::jsLogPath()
{
    std::optional<QString> path;
    if (m_thread)
        m_thread->call([&path](PortWork &work) { path = work.jsLogPath(); });
    return path;
}

void Com::doRecvSave(const QString &text)
{
    thread().call([&text](PortWork &work) { work.recordText(text); });
}

// Sending.

void Com::doSendBytes(const QByteArray &bytes)
{
    postSend(bytes, true);
}

void Com::doSendTyped(const QByteArray &bytes)
{
    postSend(bytes, false);
}

void Com::postSend(const QByteArray &bytes, bool echo)
{
    sendActive = 6;
    PortThread &port = thread();
    syncSettings();
    port.post([bytes, echo](PortWork &work) { work.send(bytes, echo); });
    MEvent::instance().eventBusSend(MEventType::update_list);
}

int Com::doSend(const QString &text)
{
    return doSendText(text, options.sendHex, options.sendReturn, options.sendCheck);
}

int Com::doSendText(const QString &text, bool hex, bool lineEnd, const FrameCheck &check)
{
    // A character the entry's encoding cannot carry refuses the whole send rather than
    // going out as a wrong byte.
    const SendText::Built built = SendText::build(options, text, hex, lineEnd, check);
    if (built.refused()) {
        showNote(built.note);
        return -1;
    }
    if (built.bytes.isEmpty() && !built.checkFailed())
        return 0;
    PortThread &port = thread();
    syncSettings();
    // The port's work notes a check that could not be made, once for a run of them.
    port.post([built](PortWork &work) { work.sendBuilt(built); });
    if (built.checkFailed())
        return -1;
    sendActive = 6;
    MEvent::instance().eventBusSend(MEventType::update_list);
    return int(built.bytes.size());
}

int Com::doSendStr()
{
    return doSend(options.sendStr);
}

void Com::doSendFile()
{
    sendActive = 6;
    PortThread &port = thread();
    syncSettings();
    port.post([](PortWork &work) { work.sendFile(); });
}

void Com::startRepeatTimer()
{
    if (!options.sendRepeat || options.sendRepeatMs < 10 || options.sendStr.isEmpty())
        return;
    PortThread &port = thread();
    syncSettings();
    m_repeating = true;
    port.post([](PortWork &work) { work.startRepeat(); });
}

void Com::stopRepeatTimer()
{
    m_repeating = false;
    if (m_thread)
        m_thread->post([](PortWork &work) { work.stopRepeat(); });
}

RuleStats Com::ruleStats() const
{
    // Before the port's work exists nothing was counted.
    return m_thread ? m_thread->work().ruleStats() : RuleStats();
}

void Com::setPlotCollecting(bool on)
{
    m_plot.setCollecting(on);
}
