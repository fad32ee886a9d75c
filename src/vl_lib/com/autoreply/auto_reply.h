#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/com/autoreply/script_pause.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

class AutoReplyHost;
class JsEngine;

// One auto-reply rule: which received frames it answers and with what.
//
// The fields whose change must re-derive something (the match data and its hex flag, the
// script path) are reached through setters; the others are plain fields.
class AutoReply {
public:
    // The kinds of match, by the integer stored in the file. A stored value outside this
    // list is kept as it is and behaves as Any.
    enum class MatchType : int {
        Exact = 0,
        Head = 1,
        Tail = 2,
        Contains = 3,
        Script = 4,
        Any = 10,
    };

    // The stored fields of a rule, with their defaults: one element of a list's "autoReply"
    // in autoReply.jsn. A new field is a member here and a line in the member list in
    // auto_reply.cpp (its key, and whether a rule without it can be read).
    struct Fields {
        MatchType matchType = MatchType::Exact;
        std::optional<QString> recvMatch{};
        bool recvMatchHex = false;
        std::optional<QString> sendStr{};
        bool sendHex = false;
        bool sendReturn = false;
        bool sendEcho = false;
        std::optional<QString> sendScriptFile{};
        // Appended to each reply of the rule, plain or a script's (none by default). Its keys
        // are written only when it is set.
        FrameCheck check{};

        bool operator==(const Fields &) const = default;
    };

    AutoReply();
    explicit AutoReply(const Fields &fields);
    ~AutoReply();
    AutoReply(const AutoReply &) = delete;
    AutoReply &operator=(const AutoReply &) = delete;

    // The stored fields as they are now.
    const Fields &fields() const { return m_fields; }
    // Replaces them all: the match bytes are derived anew and a changed script path is read
    // again at the next run.
    void setFields(const Fields &fields);

    MatchType matchType() const { return m_fields.matchType; }
    void setMatchType(MatchType type) { m_fields.matchType = type; }
    const std::optional<QString> &sendStr() const { return m_fields.sendStr; }
    void setSendStr(const std::optional<QString> &text) { m_fields.sendStr = text; }
    bool sendHex() const { return m_fields.sendHex; }
    void setSendHex(bool hex) { m_fields.sendHex = hex; }
    bool sendReturn() const { return m_fields.sendReturn; }
    void setSendReturn(bool on) { m_fields.sendReturn = on; }
    bool sendEcho() const { return m_fields.sendEcho; }
    void setSendEcho(bool on) { m_fields.sendEcho = on; }
    const FrameCheck &check() const { return m_fields.check; }
    void setCheck(const FrameCheck &check) { m_fields.check = check; }

    const std::optional<QString> &recvMatch() const { return m_fields.recvMatch; }
    // Stores the match data and derives recvMatchBytes anew (absent text: absent bytes).
    void setRecvMatch(const std::optional<QString> &text);
    bool recvMatchHex() const { return m_fields.recvMatchHex; }
    void setRecvMatchHex(bool hex);
    const std::optional<QString> &sendScriptFile() const { return m_fields.sendScriptFile; }
    // Stores the path; the script file is read again at the next script run.
    void setSendScriptFile(const std::optional<QString> &path);

    // The match data as values to compare with received bytes: hex text through
    // EUtil::hexStr2Hex, plain text one value per UTF-16 code unit.
    const std::optional<QList<int>> &recvMatchBytes() const { return m_recvMatchBytes; }

    // The six labels shown for the match types, in the order 0, 1, 2, 3, 4, 10.
    static QStringList matchTypeLabels();
    static QString labelOf(MatchType matchType);
    static MatchType typeOfLabel(const QString &label);
    QString smatchLabel() const { return labelOf(m_fields.matchType); }
    void smatchType(const QString &label) { m_fields.matchType = typeOfLabel(label); }

    // Strict reading: throws VlError (or a JSON error) for a malformed rule object.
    static std::shared_ptr<AutoReply> fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    // A new independent rule with the stored fields of other (no script text, no runtime).
    static std::shared_ptr<AutoReply> from(const AutoReply &other);
    // Overwrites the stored fields with source's, takes its match bytes, forgets the script
    // text, keeps this rule's runtime.
    void copy(const AutoReply &source);

    // The reply to one frame; empty when the rule does not answer. Throws VlError when a
    // script returns a reply of the wrong shape (see getActSendJsScript).
    QList<int> didRecved(const QByteArray &frame, AutoReplyHost &host);
    // Whether a plain rule answers this frame (rules without match data answer all).
    bool matches(const QByteArray &frame) const;
    // The reply of a plain rule: the echoed frame, or sendStr as bytes with an optional CR.
    QList<int> getActSendNotScript(const QByteArray &frame) const;
    // The reply of a script rule, absent when it gives none. JavaScript failures (syntax
    // error, exception, no parse, time or memory limit, missing file) give no reply, a
    // console trace and the host's didScriptFail; a stopped run (time, memory, a result beyond 1
    // MiB of reply, log text or state as JSON) and a script file that is there but cannot be read
    // (once for a run of such frames) are also logged with "MDATA". After two runs in a row
    // stopped by the time or memory limit the rule is paused for 10 s (ScriptPause): its frames
    // get no reply and take the entry's state like a stopped run, without running; the host
    // shows a note when the pause begins. A "log" that is not a text, an
    // "rpl" that is not an array or reply values that are not integral numbers throw
    // VlError, failing the whole frame. Integral numbers outside int reply with their low
    // 8 bits.
    std::optional<QList<int>> getActSendJsScript(const QByteArray &frame, AutoReplyHost &host);

    // The clock that times a paused script (steady_clock::now by default); tests set their own.
    using Clock = ScriptPause::Clock;
    void setClock(Clock clock) { m_pause.setClock(std::move(clock)); }
    // Whether runaway runs pause the rule (on for a port; a test run tries every frame).
    void setPausing(bool on) { m_pause.setEnabled(on); }

    // The rule's script runtime, created at its first script run; null before.
    JsEngine *jsRuntime() const { return m_jsRuntime.get(); }

private:
    void deriveMatchBytes();
    // Reads the script file unless its text is kept; false with *problem when it cannot.
    bool readScript(QString *problem);
    std::optional<QList<int>> takeScriptResult(nlohmann::ordered_json value, AutoReplyHost &host);

    Fields m_fields;
    std::optional<QList<int>> m_recvMatchBytes;
    // The script file's UTF-8 text, read at the first run that finds the file.
    std::optional<QByteArray> m_scriptText;
    // The script file was there but could not be read at the last try (logged once).
    bool m_scriptUnreadable = false;
    ScriptPause m_pause;
    std::unique_ptr<JsEngine> m_jsRuntime;
};
