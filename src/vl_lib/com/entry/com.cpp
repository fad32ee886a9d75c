#include "vl_lib/com/entry/com.h"

#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/driver/com_driver_factory.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/driver/net/net_port_name.h"
#include "vl_lib/com/entry/record_path.h"
#include "vl_lib/com/autoreply/script_error.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVariantMap>

#include <nlohmann/json.hpp>

namespace {

// Lowercase hex pairs separated by single spaces, as EUtil::toHexString writes them, built
// straight from the bytes.
QString hexText(const QByteArray &bytes)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    if (bytes.isEmpty())
        return {};
    QString text(bytes.size() * 3 - 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        if (i > 0)
            *out++ = u' ';
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 0x0f];
    }
    return text;
}

// The line settings with one of them changed.
template <typename T>
LineSettings changed(LineSettings line, T LineSettings::*setting, const T &value)
{
    line.*setting = value;
    return line;
}

// Each value reduced to its low 8 bits.
QByteArray lowBytes(const QList<int> &values)
{
    QByteArray bytes(values.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes[i] = static_cast<char>(values[i] & 0xff);
    return bytes;
}

} // namespace

Com::Com(const QString &com, ComOptions opts, ComServices services)
    : options(std::move(opts)), m_services(std::move(services)),
      m_fileSend([this](const QByteArray &piece, std::function<void(bool)> done) {
          sendBytes(piece, [done = std::move(done)](const ComDriver::WriteResult &result) {
              done(!result.error);
          });
      })
{
    options.com = com;
    useDriverFor(com);
    setAutoReplyName(options.autoReplyName);
    // At the end of the program a frame whose gap has not passed yet is shown and recorded
    // all the same, and the receive file then writes it out.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            ErrorCapture::run([this] {
                if (isConnected())
                    m_driver->framer().flush();
                m_recvFile.close();
            });
        });
}

Com::~Com()
{
    // Sends still queued complete (and are echoed) while the entry is whole; a connect
    // under way ends without telling its caller.
    m_connectDone = nullptr;
    stopRepeatTimer();
    doDisconnect();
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
    if (autoReplyList != other.autoReplyList)
        resetRuleStats();
    autoReplyList = other.autoReplyList;
    useDriverFor(options.com);
    m_driver->doConfig(options.line);
}

void Com::useDriverFor(const QString &com)
{
    // A closed driver of another kind than the name needs is replaced; otherwise the
    // driver takes the name (an open port keeps its own).
    if (m_driver && (m_driver->isConnected() || m_driver->isConnecting() ||
                     ComDriverFactory::suits(*m_driver, com))) {
        m_driver->setComId(com);
        return;
    }
    m_driver = ComDriverFactory::create(com);
    m_driver->onFrame = [this](const QByteArray &frame) { onFrame(frame); };
    m_driver->onLost = [this] { portLost(); };
}

void Com::setCom(const QString &com)
{
    options.com = com;
    useDriverFor(com);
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

void Com::setLine(const LineSettings &line)
{
    options.line = line;
    m_driver->doConfig(line);
}

void Com::setAutoReplyName(const std::optional<QString> &name)
{
    if (name && !name->isEmpty()) {
        resetRuleStats();
        autoReplyList =
            m_services.findAutoReplyList ? m_services.findAutoReplyList(*name) : nullptr;
        if (autoReplyList) {
            options.autoReplyName = name;
            return;
        }
    }
    options.autoReplyName.reset();
    options.autoReplyEnable = false;
}

bool Com::isConnected() const
{
    return m_driver->isConnected();
}

bool Com::doConnect()
{
    if (isConnected())
        return true;
    m_watch.stop();
    const bool ok = m_driver->doConnect(options.line, options.gapTime);
    if (ok)
        opened();
    return ok;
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
    m_watch.stop();
    m_connectDone = std::move(done);
    m_driver->doConnectAsync(
        options.line, options.gapTime,
        [this](const ComDriver::ConnectResult &result) { connectFinished(result); });
}

void Com::connectFinished(const ComDriver::ConnectResult &result)
{
    if (result.ok)
        opened();
    else if (!result.cancelled && !result.reason.isEmpty())
        showNote(tr("连接失败: %1").arg(result.reason));
    if (auto done = std::exchange(m_connectDone, nullptr))
        done(result);
}

bool Com::isConnecting() const
{
    return m_driver->isConnecting();
}

void Com::opened()
{
    resetRuleStats();
    m_lines.portOpened();
    m_scriptLog.newRun();
    if (options.recvSave)
        prepareRecvFile();
}

void Com::prepareRecvFile()
{
    // Every connect with saving on starts a fresh file; it is prepared before any line can be
    // appended to it.
    m_recvFile.close();
    const QString path = MConfig::STRConvert(options.recvFileName, options.com);
    if (const QString why = RecordPath::refusal(path); !why.isEmpty()) {
        recvFilePath.reset();
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("receive file %1 refused: %2; nothing is recorded in this connect")
                    .arg(RecordPath::shown(path), why));
        return;
    }
    recvFilePath = path;
    ErrorCapture::run([&] { MConfig::doPathReady(path); });
}

void Com::doDisconnect()
{
    m_fileSend.cancel();
    m_watch.stop();
    m_driver->doDisconnect();
    m_lines.portClosed();
    m_recvFile.close();
}

void Com::portLost()
{
    m_fileSend.cancel();
    m_recvFile.close();
    m_lines.portClosed();
    const std::optional<DeviceIdentity> device = m_driver->deviceIdentity();
    if (options.reconnect && device) {
        showNote(NetPortName::isNetwork(device->name)
                     ? tr("%1 的连接已断开, 正在重新连接").arg(options.com)
                     : tr("%1 已断开, 等待设备重新接入").arg(options.com));
        m_watch.start(*device);
    }
    MEvent::instance().eventBusSend(MEventType::update_list);
    MEvent::instance().eventBusSend(MEventType::update_right, options.id);
}

void Com::lineReadFailed(const VlError &error)
{
    if (!isConnected())
        return;
    ErrorCapture::run([&] {
        throw VlError(options.com + QStringLiteral(": ") + error.message(), error.code());
    });
    // What arrived before is still delivered, as when the reader finds the port gone.
    m_driver->framer().flush();
    m_driver->doDisconnect();
    portLost();
}

bool Com::reopenDevice(const DeviceIdentity &device)
{
    if (NetPortName::isNetwork(device.name)) {
        reconnectNetwork();
        return false;
    }
    const std::optional<QString> name = ComDriverFactory::locate(device);
    if (!name)
        return false;
    const bool renamed = *name != options.com;
    if (renamed)
        setCom(*name);
    // The same settings; the receive file is not prepared again: the recording goes on.
    if (!m_driver->doConnect(options.line, options.gapTime))
        return false;
    m_lines.portOpened();
    showNote(tr("设备已重新接入: %1").arg(*name));
    if (renamed)
        emit portRenamed(*name);
    MEvent::instance().eventBusSend(MEventType::update_list);
    MEvent::instance().eventBusSend(MEventType::update_right, options.id);
    return true;
}

void Com::reconnectNetwork()
{
    // One attempt at a time, without holding the window; the watch goes on looking until one
    // succeeds, and the user's disconnect stops both.
    if (isConnecting())
        return;
    m_driver->doConnectAsync(options.line, options.gapTime,
                             [this](const ComDriver::ConnectResult &result) {
                                 if (!result.ok || !m_watch.isWatching())
                                     return;
                                 m_watch.stop();
                                 m_lines.portOpened();
                                 showNote(tr("已重新连接: %1").arg(options.com));
                                 MEvent::instance().eventBusSend(MEventType::update_list);
                                 MEvent::instance().eventBusSend(MEventType::update_right,
                                                                 options.id);
                             });
}

void Com::onFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    recvActive = 6;
    // The frame is counted and announced before its replies are built and queued.
    showFrame(frame);
    comState.doAddRecv(frame.size());
    MEvent::instance().eventBusSend(MEventType::update_list);
    answer(frame);
}

void Com::didRecved(const QByteArray &bytes)
{
    showFrame(bytes);
    answer(bytes);
}

void Com::showFrame(const QByteArray &bytes)
{
    emit frameReceived(bytes);
    showText(showRecv(bytes, QStringLiteral("RECV")));
}

void Com::answer(const QByteArray &frame)
{
    if (options.autoReplyEnable && autoReplyList)
        ErrorCapture::run([&] { sendReplies(frame); });
}

void Com::sendReplies(const QByteArray &frame)
{
    // The whole list answers before anything is sent; each reply is one write.
    std::int64_t frameAt = m_driver->framer().lastByteAt();
    if (frameAt == 0)
        frameAt = RuleStats::now();
    const QList<AutoReplyList::RuleReply> replies =
        autoReplyList->didRecved(frame, *this, &m_ruleStats);
    for (const AutoReplyList::RuleReply &reply : replies)
        sendReply(lowBytes(reply.reply), reply.rule, frameAt);
}

void Com::sendReply(const QByteArray &bytes, qsizetype rule, std::int64_t frameAt)
{
    if (bytes.isEmpty())
        return;
    sendBytes(bytes, [this, rule, frameAt, epoch = m_ruleStatsEpoch](
                         const ComDriver::WriteResult &result) {
        if (!result.error && epoch == m_ruleStatsEpoch)
            m_ruleStats.didSend(rule, RuleStats::now() - frameAt);
    });
}

void Com::resetRuleStats()
{
    m_ruleStats.reset();
    ++m_ruleStatsEpoch;
}

QString Com::showRecv(const QByteArray &bytes, const QString &tag) const
{
    const QString body = options.recvHex ? hexText(bytes) : QString::fromLatin1(bytes);
    if (body.isEmpty())
        return {};
    if (!options.recvTimeFlag && !options.showSend)
        return body;
    QString head;
    if (options.recvTimeFlag)
        head = EUtil::dateTimeToStringTimeMs();
    if (options.showSend) {
        if (options.recvTimeFlag)
            head += u' ';
        head += tag + u':';
    }
    return u'[' + head + u']' + body + u'\n';
}

void Com::addRecved(const QString &text)
{
    m_recvText.append(text);
    m_recvAppended += text.size();
    // Dropping the head only moves the start of the text; the storage is compacted when an
    // append needs room.
    if (m_recvText.size() > kMaxRecvText)
        m_recvText.remove(0, m_recvText.size() - kMaxRecvText);
}

const QString &Com::recvText() const
{
    return m_recvText;
}

void Com::cleanRecved()
{
    m_recvText.clear();
    ++m_recvClears;
}

void Com::showNote(const QString &text)
{
    QString line;
    if (!m_recvText.isEmpty() && !m_recvText.endsWith(u'\n'))
        line += u'\n';
    line += QStringLiteral("*** ") + text + QStringLiteral(" ***\n");
    addRecved(line);
    announce(line);
}

void Com::doRecvSave(const QString &text)
{
    if (recvFilePath)
        m_recvFile.append(*recvFilePath, text);
}

void Com::showText(const QString &text)
{
    if (text.isEmpty())
        return;
    addRecved(text);
    announce(text);
    if (options.recvSave)
        doRecvSave(text);
}

void Com::announce(const QString &text)
{
    MEvent::instance().eventBusSend(
        MEventType::show_recv,
        QVariantMap{{QStringLiteral("id"), options.id}, {QStringLiteral("str"), text}});
}

void Com::doSendBytes(const QByteArray &bytes)
{
    sendBytes(bytes, {});
}

void Com::sendBytes(const QByteArray &bytes, ComDriver::WriteDone then)
{
    sendActive = 6;
    m_driver->doSend(bytes, [this, bytes, then = std::move(then)](
                                const ComDriver::WriteResult &result) {
        sendDone(bytes, result);
        if (then)
            then(result);
    });
}

void Com::sendDone(const QByteArray &bytes, const ComDriver::WriteResult &result)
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
    if (options.showSend)
        showText(showRecv(bytes, QStringLiteral("SEND")));
    comState.doAddSend(result.written);
    MEvent::instance().eventBusSend(MEventType::update_list);
}

int Com::doSend(const QString &text)
{
    QList<int> values = options.sendHex ? EUtil::hexStr2Hex(text) : EUtil::codeUnits(text);
    if (options.sendReturn)
        values.append(10);
    if (values.isEmpty())
        return 0;
    return doSendChecked(values, options.sendCheck);
}

int Com::doSendChecked(const QList<int> &values, const FrameCheck &check)
{
    FrameCheck::Appended out = check.append(lowBytes(values));
    if (!out.error.isEmpty()) {
        if (!std::exchange(m_checkFailing, true))
            showNote(tr("未发送: %1").arg(out.error));
        return -1;
    }
    m_checkFailing = false;
    doSendBytes(out.frame);
    return int(out.frame.size());
}

int Com::doSendStr()
{
    return doSend(options.sendStr);
}

void Com::doSendFile()
{
    // A repeat tick while the file is still on its way adds nothing.
    if (!options.sendFile || m_fileSend.isRunning())
        return;
    QString reason;
    switch (m_fileSend.start(options.sendFileName, &reason)) {
    case OutsideFile::Read::Missing:
        return;
    case OutsideFile::Read::Ok:
        m_sendFileFailing = false;
        return;
    case OutsideFile::Read::Failed:
        if (!std::exchange(m_sendFileFailing, true))
            throw VlError(
                QStringLiteral("cannot read %1: %2").arg(options.sendFileName, reason));
        return;
    }
}

void Com::startRepeatTimer()
{
    if (!options.sendRepeat || options.sendRepeatMs < 10 || options.sendStr.isEmpty())
        return;
    stopRepeatTimer();
    m_repeatTimer = new QTimer(this);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] {
        // The settings are read at each tick.
        ErrorCapture::run([this] {
            if (options.sendFile)
                doSendFile();
            else
                doSendStr();
        });
    });
    m_repeatTimer->start(options.sendRepeatMs);
}

void Com::stopRepeatTimer()
{
    delete m_repeatTimer;
    m_repeatTimer = nullptr;
}

void Com::doJsLogSave(const QString &text)
{
    m_scriptLog.write(jsLogPath, m_services.scriptLogPath, options.com, text);
}

void Com::didScriptFail(const AutoReply &rule, const QString &error)
{
    qsizetype index = -1;
    if (autoReplyList) {
        for (qsizetype i = 0; i < autoReplyList->autoReply.size(); ++i) {
            if (autoReplyList->autoReply[i].get() == &rule)
                index = i;
        }
    }
    if (index >= 0)
        m_ruleStats.didFail(index);
    if (m_scriptNoteClock.isValid() && m_scriptNoteClock.elapsed() < kScriptNoteGapMs)
        return;
    m_scriptNoteClock.start();
    const ScriptError failure =
        ScriptError::fromText(rule.sendScriptFile().value_or(QString()), error);
    QString text = failure.message.section(u'\n', 0, 0);
    if (failure.line > 0)
        text = tr("第 %1 行: %2").arg(failure.line).arg(text);
    showNote(index >= 0 ? tr("脚本规则 %1 出错: %2").arg(index + 1).arg(text)
                        : tr("脚本规则出错: %1").arg(text));
}
