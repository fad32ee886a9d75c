#include "vl_lib/com/autoreply/auto_reply.h"

#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/autoreply/js_engine.h"
#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

// Values from 0 to 4 have their own label; every other value is "any input".
QString label(int index)
{
    static const char *const kLabels[] = {
        QT_TRANSLATE_NOOP("AutoReply", "完全匹配"), QT_TRANSLATE_NOOP("AutoReply", "包头匹配"),
        QT_TRANSLATE_NOOP("AutoReply", "包尾匹配"), QT_TRANSLATE_NOOP("AutoReply", "包含数据"),
        QT_TRANSLATE_NOOP("AutoReply", "JS脚本"),   QT_TRANSLATE_NOOP("AutoReply", "任意输入"),
    };
    return QCoreApplication::translate("AutoReply", kLabels[index]);
}

bool sameBytes(const char *bytes, const QList<int> &values)
{
    return std::equal(values.cbegin(), values.cend(), bytes, [](int value, char byte) {
        return value == static_cast<unsigned char>(byte);
    });
}

using Json = JsEngine::Json;

// What a member that is missing or null means on reading (Default: "", false or 0).
enum class Missing { Unreadable, False, Absent, Default };

// The JSON form of a rule, in the order of its members: each member's key, the field it
// holds and what its absence means. Reading, writing and comparing walk this one list.
template <typename Fields, typename Fn>
void eachField(Fields &f, Fn &&fn)
{
    fn("matchType", f.matchType, Missing::Unreadable);
    fn("recvMatch", f.recvMatch, Missing::Absent);
    fn("recvMatchHex", f.recvMatchHex, Missing::Unreadable);
    fn("sendStr", f.sendStr, Missing::Absent);
    fn("sendHex", f.sendHex, Missing::Unreadable);
    fn("sendReturn", f.sendReturn, Missing::Unreadable);
    fn("sendEcho", f.sendEcho, Missing::False);
    fn("sendScriptFile", f.sendScriptFile, Missing::Absent);
    fn("chk", f.check.algorithm, Missing::Default);
    fn("chkBE", f.check.bigEndian, Missing::False);
    fn("chkFrom", f.check.from, Missing::Default);
    fn("chkSkipEnd", f.check.skipEnd, Missing::Default);
}

class FieldReader {
public:
    explicit FieldReader(const Json &json) : m_json(json) {}

    // A stored value outside the known match types is kept as it is (it behaves as Any).
    void operator()(const char *key, AutoReply::MatchType &value, Missing) const
    {
        value = static_cast<AutoReply::MatchType>(JsonField::integer(m_json, key));
    }
    void operator()(const char *key, bool &value, Missing missing) const
    {
        value = missing == Missing::False ? JsonField::booleanOrFalse(m_json, key)
                                          : JsonField::boolean(m_json, key);
    }
    void operator()(const char *key, std::optional<QString> &value, Missing) const
    {
        value = JsonField::optionalText(m_json, key);
    }
    void operator()(const char *key, QString &value, Missing) const
    {
        value = JsonField::optionalText(m_json, key).value_or(QString());
    }
    void operator()(const char *key, int &value, Missing) const
    {
        value = JsonField::optionalInteger(m_json, key).value_or(0);
    }

private:
    const Json &m_json;
};

class FieldWriter {
public:
    explicit FieldWriter(Json &json) : m_json(json) {}

    void operator()(const char *key, AutoReply::MatchType value, Missing) const
    {
        m_json[key] = static_cast<int>(value);
    }
    void operator()(const char *key, bool value, Missing) const { m_json[key] = value; }
    void operator()(const char *key, const std::optional<QString> &value, Missing) const
    {
        m_json[key] = JsonField::textOrNull(value);
    }
    void operator()(const char *key, const QString &value, Missing) const
    {
        m_json[key] = value.toStdString();
    }
    void operator()(const char *key, int value, Missing) const { m_json[key] = value; }

private:
    Json &m_json;
};

// What one frame's script result may hand back: reply bytes, log text (UTF-8 bytes) and the
// state as compact JSON.
constexpr std::size_t kMaxReply = 1024 * 1024;
constexpr std::size_t kMaxLogText = 1024 * 1024;
constexpr qsizetype kMaxState = 1024 * 1024;

// A reply value: an int as it is, any other integral number as its low 8 bits (all the port
// sends of it); absent for anything else.
std::optional<int> replyValue(const Json &value)
{
    if (value.is_number_unsigned())
        return int(value.get<std::uint64_t>() & 0xff);
    if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return int(number);
        return int(std::uint64_t(number) & 0xff);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number)
            return std::nullopt;
        const double low = std::fmod(number, 256.0); // exact
        return int(low < 0 ? low + 256.0 : low);
    }
    return std::nullopt;
}

QList<int> replyValues(const Json &list)
{
    QList<int> reply;
    reply.reserve(qsizetype(list.size()));
    for (const Json &value : list.get_ref<const Json::array_t &>()) {
        const std::optional<int> byte = replyValue(value);
        if (!byte)
            throw VlError(QStringLiteral("the script's reply holds %1, which is not an integer")
                              .arg(JsEngine::textForm(value)));
        reply.append(*byte);
    }
    return reply;
}

// A console trace of a value, cut short when it is long.
QString traceForm(const Json &value)
{
    if (value.is_structured() && value.size() > 64)
        return QStringLiteral("(%1 of %2)").arg(QLatin1String(value.type_name())).arg(value.size());
    QString text = JsEngine::textForm(value);
    if (text.size() > 1000)
        text = text.left(1000) + QStringLiteral("...");
    return text;
}

// A script run that went beyond a limit: one "MDATA" line, and the rule gives no reply.
std::optional<QList<int>> stopped(const AutoReply &rule, AutoReplyHost &host, const QString &why)
{
    qCDebug(vlTrace).noquote() << "tmpStr:" << why;
    MLog::e(QStringLiteral("MDATA"),
            QStringLiteral("auto-reply script %1: %2").arg(*rule.sendScriptFile(), why));
    host.didScriptFail(rule, why);
    return std::nullopt;
}

} // namespace

AutoReply::AutoReply() : AutoReply(Fields{}) {}

AutoReply::AutoReply(const Fields &fields) : m_fields(fields)
{
    deriveMatchBytes();
}

AutoReply::~AutoReply() = default;

void AutoReply::setFields(const Fields &fields)
{
    const bool newScript = fields.sendScriptFile != m_fields.sendScriptFile;
    m_fields = fields;
    deriveMatchBytes();
    if (newScript)
        setSendScriptFile(fields.sendScriptFile);
}

void AutoReply::setRecvMatch(const std::optional<QString> &text)
{
    m_fields.recvMatch = text;
    deriveMatchBytes();
}

void AutoReply::setRecvMatchHex(bool hex)
{
    m_fields.recvMatchHex = hex;
    deriveMatchBytes();
}

void AutoReply::setSendScriptFile(const std::optional<QString> &path)
{
    m_fields.sendScriptFile = path;
    m_scriptText.reset();
    m_scriptUnreadable = false;
    m_pause.reset();
}

void AutoReply::deriveMatchBytes()
{
    const std::optional<QString> &match = m_fields.recvMatch;
    if (!match)
        m_recvMatchBytes.reset();
    else
        m_recvMatchBytes =
            m_fields.recvMatchHex ? EUtil::hexStr2Hex(*match) : EUtil::codeUnits(*match);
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
    Fields fields;
    eachField(fields, FieldReader(json));
    return std::make_shared<AutoReply>(fields);
}

nlohmann::ordered_json AutoReply::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    eachField(m_fields, FieldWriter(json));
    // The check keys only for a rule with a check: a list without checks is stored as before.
    if (!m_fields.check.isSet()) {
        for (const char *key : {"chk", "chkBE", "chkFrom", "chkSkipEnd"})
            json.erase(key);
    }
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
    m_fields = source.m_fields;
    m_recvMatchBytes = source.m_recvMatchBytes;
    m_scriptText.reset();
    m_scriptUnreadable = false;
    m_pause.reset();
}

QList<int> AutoReply::didRecved(const QByteArray &frame, AutoReplyHost &host)
{
    if ((!m_recvMatchBytes || m_recvMatchBytes->isEmpty()) && m_fields.matchType == MatchType::Script)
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
    switch (m_fields.matchType) {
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
    const Fields &f = m_fields;
    if (f.sendEcho) {
        QList<int> echo;
        echo.reserve(frame.size());
        for (const char byte : frame)
            echo.append(static_cast<unsigned char>(byte));
        return echo;
    }
    if (!f.sendStr)
        return {};
    QList<int> reply = f.sendHex ? EUtil::hexStr2Hex(*f.sendStr) : EUtil::codeUnits(*f.sendStr);
    if (f.sendReturn)
        reply.append(0x0D);
    return reply;
}

bool AutoReply::readScript(QString *problem)
{
    if (m_scriptText)
        return true;
    QByteArray text;
    QString reason;
    switch (OutsideFile::readAll(*m_fields.sendScriptFile, &text, &reason)) {
    case OutsideFile::Read::Ok:
        m_scriptText = std::move(text);
        m_scriptUnreadable = false;
        return true;
    case OutsideFile::Read::Missing:
        *problem = QStringLiteral("script file not found: ") + *m_fields.sendScriptFile;
        qCDebug(vlTrace).noquote() << "tmpStr:" << *problem;
        return false;
    case OutsideFile::Read::Failed:
        break;
    }
    // There but unreadable: the reason in the trace of every frame, logged once for a run of
    // such frames.
    const QString message =
        QStringLiteral("script file %1 cannot be read: %2").arg(*m_fields.sendScriptFile, reason);
    qCDebug(vlTrace).noquote() << "tmpStr:" << message;
    *problem = message;
    if (!std::exchange(m_scriptUnreadable, true))
        MLog::e(QStringLiteral("MDATA"), QStringLiteral("auto-reply ") + message);
    return false;
}

std::optional<QList<int>> AutoReply::getActSendJsScript(const QByteArray &frame,
                                                        AutoReplyHost &host)
{
    if (m_fields.matchType != MatchType::Script || !m_fields.sendScriptFile || m_fields.sendScriptFile->isEmpty())
        return std::nullopt;
    if (!m_jsRuntime)
        m_jsRuntime = std::make_unique<JsEngine>();

    // The entry's state goes to this run; the run's returned object becomes the new one. A
    // run that fails leaves the state as it was, so a simulated device keeps its registers.
    const std::optional<QByteArray> previous = host.jsVars();
    if (m_pause.isPaused()) {
        qCDebug(vlTrace).noquote() << "tmpStr: paused:" << *m_fields.sendScriptFile;
        return std::nullopt;
    }
    if (QString problem; !readScript(&problem)) {
        host.didScriptFail(*this, problem);
        return std::nullopt;
    }
    JsEngine::Result result =
        m_jsRuntime->run(*m_scriptText, *m_fields.sendScriptFile, frame, previous.value_or(QByteArray()));
    const bool limited = result.status == JsEngine::Status::TimedOut ||
                         result.status == JsEngine::Status::OutOfMemory;
    if (!limited)
        m_pause.ran();
    if (result.status != JsEngine::Status::Ok) {
        if (result.status == JsEngine::Status::Error) {
            qCDebug(vlTrace).noquote() << "tmpStr:" << result.error;
            host.didScriptFail(*this, result.error);
            return std::nullopt;
        }
        const std::optional<QList<int>> none = stopped(*this, host, result.error);
        if (limited && m_pause.stopped())
            host.showNote(QCoreApplication::translate("AutoReply", "脚本被中止，暂停 10 秒"));
        return none;
    }
    qCDebug(vlTrace).noquote() << "tmpStr:" << traceForm(result.value);
    return takeScriptResult(std::move(result.value), host);
}

std::optional<QList<int>> AutoReply::takeScriptResult(Json value, AutoReplyHost &host)
{
    if (value.is_array()) {
        if (value.size() > kMaxReply)
            return stopped(
                *this, host,
                QStringLiteral("the reply is longer than 1 MiB (%1 bytes)").arg(value.size()));
        QList<int> reply = replyValues(value);
        // A result that is no object keeps no state.
        host.jsVars() = QByteArrayLiteral("{}");
        if (reply.isEmpty())
            return std::nullopt;
        qCDebug(vlTrace).noquote() << value.front().type_name();
        qCDebug(vlTrace).noquote() << traceForm(value.front());
        return reply;
    }
    if (!value.is_object()) {
        host.jsVars() = QByteArrayLiteral("{}");
        return std::nullopt;
    }

    // Check the whole shape before anything is logged or kept.
    const auto log = value.find("log");
    const bool hasLog = log != value.end();
    if (hasLog && !log->is_string())
        throw VlError(QStringLiteral("the script's \"log\" is not a text"));
    const auto rpl = value.find("rpl");
    const bool hasRpl = rpl != value.end();
    if (hasRpl && !rpl->is_array())
        throw VlError(QStringLiteral("the script's \"rpl\" is not an array"));
    if (hasRpl && rpl->size() > kMaxReply)
        return stopped(
            *this, host,
            QStringLiteral("the reply is longer than 1 MiB (%1 bytes)").arg(rpl->size()));
    if (hasLog && log->get_ref<const std::string &>().size() > kMaxLogText)
        return stopped(*this, host,
                       QStringLiteral("the \"log\" text is longer than 1 MiB (%1 bytes of UTF-8)")
                           .arg(log->get_ref<const std::string &>().size()));
    const QList<int> reply = hasRpl ? replyValues(*rpl) : QList<int>();
    const std::optional<QString> text =
        hasLog ? std::optional(QString::fromStdString(log->get<std::string>())) : std::nullopt;

    // The state: every other property, in the order the script gave them.
    value.erase("log");
    value.erase("rpl");
    QByteArray state =
        QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (state.size() > kMaxState)
        return stopped(
            *this, host,
            QStringLiteral("the state is larger than 1 MiB as JSON (%1 bytes)").arg(state.size()));

    if (text) {
        qCDebug(vlTrace).noquote() << "js ret: log=" + *text;
        host.doJsLogSave(*text);
    }
    if (const auto plot = value.find("plot"); plot != value.end())
        host.didScriptPlot(
            QByteArray::fromStdString(plot->dump(-1, ' ', false, Json::error_handler_t::replace)));
    host.jsVars() = std::move(state);
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}
