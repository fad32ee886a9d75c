#include "vl_lib/com/auto_reply.h"

#include "vl_lib/com/auto_reply_host.h"
#include "vl_lib/com/js_engine.h"
#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

// Values from 0 to 4 have their own label; every other value is "any input".
const QString &label(int index)
{
    static const QStringList kLabels = {
        QStringLiteral("完全匹配"), QStringLiteral("包头匹配"), QStringLiteral("包尾匹配"),
        QStringLiteral("包含数据"), QStringLiteral("JS脚本"),   QStringLiteral("任意输入"),
    };
    return kLabels[index];
}

bool sameBytes(const char *bytes, const QList<int> &values)
{
    return std::equal(values.cbegin(), values.cend(), bytes, [](int value, char byte) {
        return value == static_cast<unsigned char>(byte);
    });
}

QList<int> replyValues(const QVariantList &list)
{
    QList<int> reply;
    reply.reserve(list.size());
    for (const QVariant &value : list) {
        if (value.typeId() != QMetaType::Int)
            throw VlError(QStringLiteral("the script's reply holds %1, which is not an integer")
                              .arg(JsEngine::textForm(value)));
        reply.append(value.toInt());
    }
    return reply;
}

} // namespace

AutoReply::AutoReply() : AutoReply(Fields{}) {}

AutoReply::AutoReply(const Fields &fields)
{
    assign(fields);
    deriveMatchBytes();
}

AutoReply::~AutoReply() = default;

AutoReply::Fields AutoReply::fields() const
{
    return Fields{matchType, m_recvMatch, m_recvMatchHex, sendStr,
                  sendHex,   sendReturn,  sendEcho,       m_sendScriptFile};
}

void AutoReply::assign(const Fields &fields)
{
    matchType = fields.matchType;
    m_recvMatch = fields.recvMatch;
    m_recvMatchHex = fields.recvMatchHex;
    sendStr = fields.sendStr;
    sendHex = fields.sendHex;
    sendReturn = fields.sendReturn;
    sendEcho = fields.sendEcho;
    m_sendScriptFile = fields.sendScriptFile;
}

void AutoReply::setRecvMatch(const std::optional<QString> &text)
{
    m_recvMatch = text;
    deriveMatchBytes();
}

void AutoReply::setRecvMatchHex(bool hex)
{
    m_recvMatchHex = hex;
    deriveMatchBytes();
}

void AutoReply::setSendScriptFile(const std::optional<QString> &path)
{
    m_sendScriptFile = path;
    m_scriptText.reset();
}

void AutoReply::deriveMatchBytes()
{
    if (!m_recvMatch)
        m_recvMatchBytes.reset();
    else
        m_recvMatchBytes =
            m_recvMatchHex ? EUtil::hexStr2Hex(*m_recvMatch) : EUtil::codeUnits(*m_recvMatch);
}

QStringList AutoReply::matchTypeLabels()
{
    return {label(0), label(1), label(2), label(3), label(4), label(5)};
}

QString AutoReply::labelOf(MatchType type)
{
    const int value = static_cast<int>(type);
    return label(type >= MatchType::Exact && type <= MatchType::Script ? value : 5);
}

AutoReply::MatchType AutoReply::typeOfLabel(const QString &text)
{
    for (int value = 0; value <= static_cast<int>(MatchType::Script); ++value) {
        if (label(value) == text)
            return static_cast<MatchType>(value);
    }
    return MatchType::Any;
}

std::shared_ptr<AutoReply> AutoReply::fromJson(const nlohmann::ordered_json &json)
{
    JsonField::requireObject(json, "an auto-reply rule");
    return std::make_shared<AutoReply>(
        Fields{static_cast<MatchType>(JsonField::integer(json, "matchType")),
               JsonField::optionalText(json, "recvMatch"), JsonField::boolean(json, "recvMatchHex"),
               JsonField::optionalText(json, "sendStr"), JsonField::boolean(json, "sendHex"),
               JsonField::boolean(json, "sendReturn"), JsonField::booleanOrFalse(json, "sendEcho"),
               JsonField::optionalText(json, "sendScriptFile")});
}

nlohmann::ordered_json AutoReply::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["matchType"] = static_cast<int>(matchType);
    json["recvMatch"] = JsonField::textOrNull(m_recvMatch);
    json["recvMatchHex"] = m_recvMatchHex;
    json["sendStr"] = JsonField::textOrNull(sendStr);
    json["sendHex"] = sendHex;
    json["sendReturn"] = sendReturn;
    json["sendEcho"] = sendEcho;
    json["sendScriptFile"] = JsonField::textOrNull(m_sendScriptFile);
    return json;
}

std::shared_ptr<AutoReply> AutoReply::from(const AutoReply &other)
{
    return std::make_shared<AutoReply>(other.fields());
}

void AutoReply::copy(const AutoReply &source)
{
    if (&source == this) {
        m_scriptText.reset();
        return;
    }
    assign(source.fields());
    m_recvMatchBytes = source.m_recvMatchBytes;
    m_scriptText.reset();
}

QList<int> AutoReply::didRecved(const QByteArray &frame, AutoReplyHost &host)
{
    if ((!m_recvMatchBytes || m_recvMatchBytes->isEmpty()) && matchType == MatchType::Script)
        return getActSendJsScript(frame, host).value_or(QList<int>());
    return matches(frame) ? getActSendNotScript(frame) : QList<int>();
}

bool AutoReply::matches(const QByteArray &frame) const
{
    if (!m_recvMatchBytes || m_recvMatchBytes->isEmpty())
        return true;
    const QList<int> &match = *m_recvMatchBytes;
    const qsizetype n = frame.size();
    const qsizetype m = match.size();
    switch (matchType) {
    case MatchType::Exact:
        return n == m && sameBytes(frame.constData(), match);
    case MatchType::Head:
        return n >= m && sameBytes(frame.constData(), match);
    case MatchType::Tail:
        return n >= m && sameBytes(frame.constData() + (n - m), match);
    case MatchType::Contains:
        for (qsizetype start = 0; start + m <= n; ++start) {
            if (sameBytes(frame.constData() + start, match))
                return true;
        }
        return false;
    default:
        // A script or any-input rule that has match data never answers.
        return false;
    }
}

QList<int> AutoReply::getActSendNotScript(const QByteArray &frame) const
{
    if (sendEcho) {
        QList<int> echo;
        echo.reserve(frame.size());
        for (const char byte : frame)
            echo.append(static_cast<unsigned char>(byte));
        return echo;
    }
    if (!sendStr)
        return {};
    QList<int> reply = sendHex ? EUtil::hexStr2Hex(*sendStr) : EUtil::codeUnits(*sendStr);
    if (sendReturn)
        reply.append(0x0D);
    return reply;
}

bool AutoReply::readScript()
{
    if (m_scriptText)
        return true;
    QFile file(*m_sendScriptFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_scriptText = file.readAll();
    return true;
}

std::optional<QList<int>> AutoReply::getActSendJsScript(const QByteArray &frame,
                                                        AutoReplyHost &host)
{
    if (matchType != MatchType::Script || !m_sendScriptFile || m_sendScriptFile->isEmpty())
        return std::nullopt;
    if (!m_jsRuntime)
        m_jsRuntime = std::make_unique<JsEngine>();

    // The entry's state goes to this run; the run's returned object fills a new one.
    const std::optional<QVariantMap> previous = std::exchange(host.jsVars(), QVariantMap());
    if (!readScript()) {
        qCDebug(vlTrace).noquote() << "tmpStr:"
                                   << "script file not found:" << *m_sendScriptFile;
        return std::nullopt;
    }
    const QVariant state = previous ? QVariant(*previous) : JsEngine::null();
    const JsEngine::Result result =
        m_jsRuntime->run(*m_scriptText, *m_sendScriptFile, frame, state);
    if (result.status != JsEngine::Status::Ok) {
        qCDebug(vlTrace).noquote() << "tmpStr:" << result.error;
        if (result.status != JsEngine::Status::Error)
            MLog::e(
                QStringLiteral("MDATA"),
                QStringLiteral("auto-reply script %1: %2").arg(*m_sendScriptFile, result.error));
        return std::nullopt;
    }
    qCDebug(vlTrace).noquote() << "tmpStr:" << JsEngine::textForm(result.value);
    return takeScriptResult(result.value, host);
}

std::optional<QList<int>> AutoReply::takeScriptResult(const QVariant &value, AutoReplyHost &host)
{
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.isEmpty())
            return std::nullopt;
        qCDebug(vlTrace).noquote() << list.first().typeName();
        qCDebug(vlTrace).noquote() << JsEngine::textForm(list.first());
        return replyValues(list);
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;

    QVariantMap map = value.toMap();
    // Check the whole shape before anything is logged or kept.
    const auto log = map.constFind(QStringLiteral("log"));
    if (log != map.cend() && log->typeId() != QMetaType::QString)
        throw VlError(QStringLiteral("the script's \"log\" is not a text"));
    const auto rpl = map.constFind(QStringLiteral("rpl"));
    if (rpl != map.cend() && rpl->typeId() != QMetaType::QVariantList)
        throw VlError(QStringLiteral("the script's \"rpl\" is not an array"));
    const QList<int> reply = rpl != map.cend() ? replyValues(rpl->toList()) : QList<int>();

    if (log != map.cend()) {
        const QString text = log->toString();
        qCDebug(vlTrace).noquote() << "js ret: log=" + text;
        host.doJsLogSave(text);
    }
    if (const auto plot = map.constFind(QStringLiteral("plot")); plot != map.cend())
        host.didScriptPlot(*plot);
    map.remove(QStringLiteral("log"));
    map.remove(QStringLiteral("rpl"));
    host.jsVars() = std::move(map);
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}
