/*
 * Reads and writes a port entry's settings as one JSON object by walking a single ordered table of
 * members, once with a Reader and once with a Writer, so both directions share the same keys and
 * order. Required members are always read through JsonField; optional ones that are absent or null
 * keep the ComOptions default, or turn off for the Off kind. Stored flow, encoding and line-ending
 * values this code does not know read as defaults. Writing stores repeat sending as off at 100 ms
 * whatever the options hold.
 */
#include "vl_lib/com/entry/com_options.h"

#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// What a member that is missing or null means on reading: the entry cannot be read, the
// member keeps its default, or (for a switch whose default for new entries is on) off.
enum class Missing { Unreadable, Default, Off };

// The JSON form of an entry, in the order of its members: each member's key, the setting
// it holds and what its absence means. Reading and writing both walk this one list.
template <typename Options, typename Fn>
void eachMember(Options &o, Fn &&fn)
{
    // The call order here is also the key order of the written object, since ordered_json keeps
    // insertion order.
    fn("id", o.id, Missing::Default);
    fn("com", o.com, Missing::Unreadable);
    fn("baud", o.line.baudrate, Missing::Unreadable);
    fn("db", o.line.databits, Missing::Unreadable);
    fn("sb", o.line.stopbits, Missing::Unreadable);
    fn("gap", o.gapTime, Missing::Default);
    fn("p", o.line.parity, Missing::Unreadable);
    fn("shex", o.sendHex, Missing::Unreadable);
    fn("sreturn", o.sendReturn, Missing::Unreadable);
    fn("sstr", o.sendStr, Missing::Default);
    fn("sloop", o.sendRepeat, Missing::Unreadable);
    fn("sloopms", o.sendRepeatMs, Missing::Unreadable);
    fn("sfile", o.sendFile, Missing::Unreadable);
    fn("sfilename", o.sendFileName, Missing::Unreadable);
    fn("rhex", o.recvHex, Missing::Unreadable);
    fn("rtimeflag", o.recvTimeFlag, Missing::Unreadable);
    fn("showsend", o.showSend, Missing::Default);
    fn("rsave", o.recvSave, Missing::Unreadable);
    fn("rfilename", o.recvFileName, Missing::Unreadable);
    fn("aren", o.autoReplyEnable, Missing::Default);
    fn("arl", o.autoReplyName, Missing::Default);
    fn("flow", o.line.flow, Missing::Default);
    fn("dtr", o.line.dtr, Missing::Default);
    fn("rts", o.line.rts, Missing::Default);
    fn("reconn", o.reconnect, Missing::Default);
    fn("enc", o.encoding, Missing::Default);
    // Entries saved without "ansi" read with it off, even where a new entry's default is on.
    fn("ansi", o.ansi, Missing::Off);
    fn("ansistrip", o.ansiStrip, Missing::Default);
    fn("ctrlvis", o.ctrlVisible, Missing::Default);
    fn("eol", o.eol, Missing::Default);
    fn("chk", o.sendCheck.algorithm, Missing::Default);
    fn("chkBE", o.sendCheck.bigEndian, Missing::Default);
    fn("chkFrom", o.sendCheck.from, Missing::Default);
    fn("chkSkipEnd", o.sendCheck.skipEnd, Missing::Default);
    fn("rchk", o.recvCheck.algorithm, Missing::Default);
    fn("rchkBE", o.recvCheck.bigEndian, Missing::Default);
    fn("arChkOnly", o.autoReplyCheckedOnly, Missing::Default);
}

class Reader {
public:
    explicit Reader(const Json &json) : m_json(json) {}

    void operator()(const char *key, QString &value, Missing missing) const
    {
        // Each overload first asks keepsDefault; only then is the member read and overwritten.
        if (!keepsDefault(key, missing))
            value = JsonField::text(m_json, key);
    }
    void operator()(const char *key, int &value, Missing missing) const
    {
        if (!keepsDefault(key, missing))
            value = JsonField::integer(m_json, key);
    }
    void operator()(const char *key, bool &value, Missing missing) const
    {
        if (!keepsDefault(key, missing))
            value = JsonField::boolean(m_json, key);
        else if (missing == Missing::Off)
            value = false;
    }
    void operator()(const char *key, std::optional<QString> &value, Missing missing) const
    {
        if (!keepsDefault(key, missing))
            value = JsonField::text(m_json, key);
    }
    // A value this version does not know (a later one's) reads as no flow control.
    void operator()(const char *key, FlowControl &value, Missing missing) const
    {
        if (keepsDefault(key, missing))
            return;
        // A stored value below int(FlowControl::None) or above int(FlowControl::DtrDsr) reads as
        // None; only values inside that range are cast.
        const int stored = JsonField::integer(m_json, key);
        value = stored >= int(FlowControl::None) && stored <= int(FlowControl::DtrDsr)
                    ? FlowControl(stored)
                    : FlowControl::None;
    }

    // Names this version does not know (a later one's) read as the defaults: bytes, LF.
    void operator()(const char *key, TextEncoding::Kind &value, Missing missing) const
    {
        if (!keepsDefault(key, missing))
            value =
                TextEncoding::fromKey(JsonField::text(m_json, key)).value_or(TextEncoding::Bytes);
    }
    void operator()(const char *key, LineEnding::Kind &value, Missing missing) const
    {
        if (!keepsDefault(key, missing))
            value = LineEnding::fromKey(JsonField::text(m_json, key)).value_or(LineEnding::Lf);
    }

private:
    bool keepsDefault(const char *key, Missing missing) const
    {
        // Required members never keep their default, so their absence or wrong type is left to
        // JsonField to deal with.
        if (missing == Missing::Unreadable)
            return false;
        const auto it = m_json.find(key);
        // An explicit null counts the same as an absent key.
        return it == m_json.end() || it->is_null();
    }

    // A reference only: the Reader must not outlive the JSON it reads, which holds inside
    // fromJson.
    const Json &m_json;
};

class Writer {
public:
    explicit Writer(Json &json) : m_json(json) {}

    void operator()(const char *key, const QString &value, Missing) const
    {
        m_json[key] = value.toStdString();
    }
    void operator()(const char *key, int value, Missing) const { m_json[key] = value; }
    void operator()(const char *key, bool value, Missing) const { m_json[key] = value; }
    void operator()(const char *key, FlowControl value, Missing) const { m_json[key] = int(value); }
    void operator()(const char *key, TextEncoding::Kind value, Missing) const
    {
        m_json[key] = TextEncoding::key(value).toStdString();
    }
    void operator()(const char *key, LineEnding::Kind value, Missing) const
    {
        m_json[key] = LineEnding::key(value).toStdString();
    }
    // An absent text is written as "".
    void operator()(const char *key, const std::optional<QString> &value, Missing) const
    {
        // On reading back, "" is present and non-null, so it becomes an empty text rather than no
        // value; Com treats an empty name like an unknown one.
        m_json[key] = value.value_or(QString()).toStdString();
    }

private:
    Json &m_json;
};

} // namespace

ComOptions ComOptions::fromJson(const nlohmann::ordered_json &json)
{
    // The object check comes first, since every member read relies on finding keys.
    JsonField::requireObject(json, "comList entry");
    ComOptions options;
    // Starting from default-constructed options is what gives Default members their value when
    // absent.
    eachMember(options, Reader(json));
    return options;
}

nlohmann::ordered_json ComOptions::toJson() const
{
    Json json = Json::object();
    // With *this const, Options is deduced as const ComOptions, so the Writer only ever gets const
    // references or copies.
    eachMember(*this, Writer(json));
    // Repeat sending is never restored at start.
    json["sloop"] = false;
    json["sloopms"] = 100;
    return json;
}

QString ComOptions::newId()
{
    return EUtil::uuidStr(12);
}
