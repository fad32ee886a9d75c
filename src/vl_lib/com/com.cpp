#include "vl_lib/com/com.h"

#include "vl_lib/com/auto_reply_list.h"
#include "vl_lib/com/auto_reply_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"
#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVariantMap>

namespace {

// Lowercase hex pairs separated by single spaces, as EUtil::toHexString writes them, built
// straight from the bytes.
QString hexText(const QByteArray &bytes)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    if (bytes.isEmpty())
        return {};
    QString text(bytes.size() * 3 - 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        if (i > 0)
            *out++ = u' ';
        *out++ = digits[b >> 4];
        *out++ = digits[b & 0x0f];
    }
    return text;
}

using Json = nlohmann::ordered_json;

// A member that is missing or null.
bool absent(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it == json.end() || it->is_null();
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

Com::Com(const QString &com) : Com(com, Settings{}) {}

Com::Com(const QString &com, const Settings &s)
    : id(s.id.value_or(EUtil::uuidStr(12))), gapTime(s.gapTime), sendHex(s.sendHex),
      sendReturn(s.sendReturn), sendRepeat(s.sendRepeat), sendRepeatMs(s.sendRepeatMs),
      sendFile(s.sendFile), sendFileName(s.sendFileName), sendStr(s.sendStr), recvHex(s.recvHex),
      recvTimeFlag(s.recvTimeFlag), showSend(s.showSend), recvSave(s.recvSave),
      recvFileName(s.recvFileName), autoReplyEnable(s.autoReplyEnable), comProcess(com), m_com(com),
      m_baudrate(s.baudrate), m_databits(s.databits), m_stopbits(s.stopbits), m_parity(s.parity)
{
    comProcess.onFrame = [this](const QByteArray &frame) { onFrame(frame); };
    comProcess.onLost = [this] { portLost(); };
    setAutoReplyName(s.autoReplyName);
}

Com::~Com()
{
    // Sends still queued complete (and are echoed) while the entry is whole.
    stopRepeatTimer();
    doDisconnect();
}

Com::Settings Com::settings() const
{
    return Settings{id,       m_baudrate,   m_databits,   m_stopbits,      m_parity,
                    gapTime,  sendHex,      sendReturn,   sendRepeat,      sendRepeatMs,
                    sendFile, sendFileName, sendStr,      recvHex,         recvTimeFlag,
                    showSend, recvSave,     recvFileName, autoReplyEnable, m_autoReplyName};
}

std::shared_ptr<Com> Com::from(const Com &other)
{
    return std::make_shared<Com>(other.m_com, other.settings());
}

void Com::copy(const Com &other)
{
    if (other.id != id)
        return;
    m_com = other.m_com;
    m_baudrate = other.m_baudrate;
    m_databits = other.m_databits;
    m_stopbits = other.m_stopbits;
    m_parity = other.m_parity;
    gapTime = other.gapTime;
    sendHex = other.sendHex;
    sendReturn = other.sendReturn;
    sendRepeat = other.sendRepeat;
    sendRepeatMs = other.sendRepeatMs;
    sendFile = other.sendFile;
    sendFileName = other.sendFileName;
    recvHex = other.recvHex;
    recvTimeFlag = other.recvTimeFlag;
    showSend = other.showSend;
    recvSave = other.recvSave;
    recvFileName = other.recvFileName;
    autoReplyEnable = other.autoReplyEnable;
    m_autoReplyName = other.m_autoReplyName;
    autoReplyList = other.autoReplyList;
    comProcess.setComId(m_com);
    comProcess.doConfig(m_baudrate, m_databits, m_stopbits, m_parity);
}

void Com::setCom(const QString &com)
{
    m_com = com;
    comProcess.setComId(com);
}

void Com::setBaudrate(int baudrate)
{
    m_baudrate = baudrate;
    comProcess.doConfig(baudrate);
}

void Com::setDatabits(int databits)
{
    m_databits = databits;
    comProcess.doConfig({}, databits);
}

void Com::setStopbits(int stopbits)
{
    m_stopbits = stopbits;
    comProcess.doConfig({}, {}, stopbits);
}

void Com::setParity(const QString &parity)
{
    m_parity = parity;
    comProcess.doConfig({}, {}, {}, parity);
}

void Com::setAutoReplyName(const std::optional<QString> &name)
{
    if (name && !name->isEmpty()) {
        autoReplyList = AutoReplyManager::instance().findByName(*name);
        if (autoReplyList) {
            m_autoReplyName = name;
            return;
        }
    }
    m_autoReplyName.reset();
    autoReplyEnable = false;
}

QString Com::getParameters() const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(m_baudrate)
        .arg(m_databits)
        .arg(m_stopbits)
        .arg(getParityShort());
}

QString Com::getParityShort() const
{
    if (m_parity == QLatin1String("Even"))
        return QStringLiteral("E");
    if (m_parity == QLatin1String("Odd"))
        return QStringLiteral("O");
    return QStringLiteral("N");
}

bool Com::isConnected() const
{
    return comProcess.isConnected();
}

bool Com::doConnect()
{
    if (isConnected())
        return true;
    const bool ok = comProcess.doConnect(m_baudrate, m_databits, gapTime, m_parity, m_stopbits);
    if (ok && recvSave) {
        // Every connect with saving on starts a fresh file; it is prepared before any line
        // can be appended to it.
        m_recvFile.close();
        recvFilePath = MConfig::STRConvert(recvFileName, m_com);
        ErrorCapture::run([&] { MConfig::doPathReady(*recvFilePath); });
    }
    return ok;
}

void Com::doDisconnect()
{
    comProcess.doDisconnect();
    m_recvFile.close();
}

void Com::portLost()
{
    m_recvFile.close();
    MEvent::instance().eventBusSend(MEventType::update_list);
    MEvent::instance().eventBusSend(MEventType::update_right, id);
}

void Com::onFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    recvActive = 6;
    didRecved(frame);
    comState.doAddRecv(frame.size());
    MEvent::instance().eventBusSend(MEventType::update_list);
}

void Com::didRecved(const QByteArray &bytes)
{
    showText(showRecv(bytes, QStringLiteral("RECV")));
    if (autoReplyEnable && autoReplyList)
        ErrorCapture::run([&] { sendReplies(bytes); });
}

void Com::sendReplies(const QByteArray &frame)
{
    // The whole list answers before anything is sent; each reply is one write.
    const QList<QList<int>> replies = autoReplyList->didRecved(frame, *this);
    for (const QList<int> &reply : replies) {
        if (!reply.isEmpty())
            doSendBytes(lowBytes(reply));
    }
}

QString Com::showRecv(const QByteArray &bytes, const QString &tag) const
{
    const QString body = recvHex ? hexText(bytes) : QString::fromLatin1(bytes);
    if (body.isEmpty())
        return {};
    if (!recvTimeFlag && !showSend)
        return body;
    QString head;
    if (recvTimeFlag)
        head = EUtil::dateTimeToStringTimeMs();
    if (showSend) {
        if (recvTimeFlag)
            head += u' ';
        head += tag + u':';
    }
    return u'[' + head + u']' + body + u'\n';
}

void Com::addRecved(const QString &text)
{
    m_recvText.append(text);
    // Dropping the head only moves the start of the text; the storage is compacted when an
    // append needs room.
    if (m_recvText.size() > maxRecvText)
        m_recvText.remove(0, m_recvText.size() - maxRecvText);
}

const QString &Com::recvText() const
{
    return m_recvText;
}

void Com::cleanRecved()
{
    m_recvText.clear();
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
    MEvent::instance().eventBusSend(
        MEventType::show_recv,
        QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("str"), text}});
    if (recvSave)
        doRecvSave(text);
}

void Com::doSendBytes(const QByteArray &bytes)
{
    sendActive = 6;
    comProcess.doSend(bytes,
                      [this, bytes](const PortWriter::Result &result) { sendDone(bytes, result); });
}

void Com::sendDone(const QByteArray &bytes, const PortWriter::Result &result)
{
    // A failed write is abandoned: logged, not echoed, not counted.
    if (result.error)
        throw *result.error;
    if (showSend)
        showText(showRecv(bytes, QStringLiteral("SEND")));
    comState.doAddSend(result.written);
    MEvent::instance().eventBusSend(MEventType::update_list);
}

int Com::doSend(const QString &text)
{
    QList<int> values = sendHex ? EUtil::hexStr2Hex(text) : EUtil::codeUnits(text);
    if (sendReturn)
        values.append(10);
    if (values.isEmpty())
        return 0;
    doSendBytes(lowBytes(values));
    return static_cast<int>(values.size());
}

int Com::doSendStr()
{
    return doSend(sendStr);
}

void Com::doSendFile()
{
    if (!sendFile || !QFileInfo(sendFileName).isFile())
        return;
    QFile file(sendFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw VlError(QStringLiteral("cannot read %1: %2").arg(sendFileName, file.errorString()));
    doSendBytes(file.readAll());
}

void Com::startRepeatTimer()
{
    if (!sendRepeat || sendRepeatMs < 10 || sendStr.isEmpty())
        return;
    stopRepeatTimer();
    m_repeatTimer = new QTimer(this);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] {
        // The settings are read at each tick.
        ErrorCapture::run([this] {
            if (sendFile)
                doSendFile();
            else
                doSendStr();
        });
    });
    m_repeatTimer->start(sendRepeatMs);
}

void Com::stopRepeatTimer()
{
    delete m_repeatTimer;
    m_repeatTimer = nullptr;
}

void Com::doJsLogSave(const QString &text)
{
    ErrorCapture::run([&] {
        if (!jsLogPath)
            jsLogPath = MConfig::instance().getFileJsLog(m_com);
        if (jsLogPath->isEmpty())
            return;
        const QString line = u'[' + EUtil::dateTimeToStringDay() + u' ' +
                             EUtil::dateTimeToStringTimeMs() + u']' + text + u'\n';
        // Written through at once, so nothing waits in memory at quit; only into a regular
        // file, opened without blocking.
        QFile file;
        QString reason;
        if (!OutsideFile::openForAppend(file, *jsLogPath, false, &reason) ||
            file.write(line.toUtf8()) < 0 || !file.flush())
            throw VlError(QStringLiteral("cannot write script log %1: %2")
                              .arg(*jsLogPath, reason.isEmpty() ? file.errorString() : reason));
    });
}

std::shared_ptr<Com> Com::fromJson(const nlohmann::ordered_json &json)
{
    JsonField::requireObject(json, "comList entry");
    // Every member is read before the entry is made.
    Settings s;
    s.id = JsonField::optionalText(json, "id");
    const QString com = JsonField::text(json, "com");
    s.baudrate = JsonField::integer(json, "baud");
    s.databits = JsonField::integer(json, "db");
    s.stopbits = JsonField::integer(json, "sb");
    s.gapTime = absent(json, "gap") ? 50 : JsonField::integer(json, "gap");
    s.parity = JsonField::text(json, "p");
    s.sendHex = JsonField::boolean(json, "shex");
    s.sendReturn = JsonField::boolean(json, "sreturn");
    s.sendStr = JsonField::optionalText(json, "sstr").value_or(QString());
    s.sendRepeat = JsonField::boolean(json, "sloop");
    s.sendRepeatMs = JsonField::integer(json, "sloopms");
    s.sendFile = JsonField::boolean(json, "sfile");
    s.sendFileName = JsonField::text(json, "sfilename");
    s.recvHex = JsonField::boolean(json, "rhex");
    s.recvTimeFlag = JsonField::boolean(json, "rtimeflag");
    s.showSend = JsonField::booleanOrFalse(json, "showsend");
    s.recvSave = JsonField::boolean(json, "rsave");
    s.recvFileName = JsonField::text(json, "rfilename");
    s.autoReplyEnable = JsonField::booleanOrFalse(json, "aren");
    s.autoReplyName = JsonField::optionalText(json, "arl");
    return std::make_shared<Com>(com, s);
}

nlohmann::ordered_json Com::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["com"] = m_com.toStdString();
    json["baud"] = m_baudrate;
    json["db"] = m_databits;
    json["sb"] = m_stopbits;
    json["gap"] = gapTime;
    json["p"] = m_parity.toStdString();
    json["shex"] = sendHex;
    json["sreturn"] = sendReturn;
    json["sstr"] = sendStr.toStdString();
    // Repeat sending is never restored at start: always written off, at 100 ms.
    json["sloop"] = false;
    json["sloopms"] = 100;
    json["sfile"] = sendFile;
    json["sfilename"] = sendFileName.toStdString();
    json["rhex"] = recvHex;
    json["rtimeflag"] = recvTimeFlag;
    json["showsend"] = showSend;
    json["rsave"] = recvSave;
    json["rfilename"] = recvFileName.toStdString();
    json["aren"] = autoReplyEnable;
    json["arl"] = m_autoReplyName.value_or(QString()).toStdString();
    return json;
}
