#pragma once

#include "vl_lib/com/autoreply/auto_reply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>

class AutoReplyHost;

// A named list of auto-reply rules. Rules are held by shared ownership: after copy() the
// two lists hold the same rule objects.
class AutoReplyList {
public:
    AutoReplyList() = default;
    explicit AutoReplyList(QString name, QList<std::shared_ptr<AutoReply>> autoReply = {});

    QString name;
    // The rules in the order they are tried and their replies sent; never null.
    QList<std::shared_ptr<AutoReply>> autoReply;

    // Strict reading: throws VlError (or a JSON error) for a malformed list object.
    static std::shared_ptr<AutoReplyList> fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    // A deep copy: the same name and a new rule for each rule (AutoReply::from).
    static std::shared_ptr<AutoReplyList> from(const AutoReplyList &other);
    // Takes source's name and a new rule list holding source's rule objects themselves.
    void copy(const AutoReplyList &source);
    // Removes the rule at index; does nothing for an index out of range.
    void del(qsizetype index);

    // The replies of every rule that answers the frame, in list order, each non-empty.
    // Values may lie outside 0..255 (the sender keeps the low 8 bits). Throws VlError when
    // a script rule returns a reply of the wrong shape: nothing is to be sent then.
    QList<QList<int>> didRecved(const QByteArray &frame, AutoReplyHost &host);

    // A reply with the index of the rule that gave it, as the port writes it (the low 8 bits
    // of each value), never empty.
    struct RuleReply {
        qsizetype rule = 0;
        QByteArray bytes;
    };
    // A script rule's run on a frame and how long it took.
    struct ScriptRun {
        qsizetype rule = 0;
        std::int64_t ns = 0;
    };
    // A rule whose script returned a result of the wrong shape, which fails the whole frame.
    struct Failure {
        qsizetype rule = 0;
        QString message;
    };
    // What the list did with one frame: the replies in list order (none when a rule failed
    // the frame), each script rule's run, the failure, and the rules whose check could not be
    // made on their reply (that reply is not sent; the others are).
    struct Answer {
        QList<RuleReply> replies;
        QList<ScriptRun> scriptRuns;
        std::optional<Failure> failure;
        QList<Failure> checkFailures;
    };
    // The one way a port, a replay and the workbench run a frame through the list: each
    // reply with its rule's check appended. The rules after a failing one are not tried.
    Answer answer(const QByteArray &frame, AutoReplyHost &host);
};
