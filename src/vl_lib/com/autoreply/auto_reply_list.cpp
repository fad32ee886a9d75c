/*
 * Reads and writes a named rule list as one JSON object, copies it either deeply (new rule
 * objects) or shallowly (shared rule objects), and runs a received frame through its rules in list
 * order. answer() is the full path: it times script rules, appends each rule's check to its reply,
 * and stops the whole frame at the first rule that throws. didRecved() gives only the raw
 * non-empty replies, with no check and no timing.
 */
#include "vl_lib/com/autoreply/auto_reply_list.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/json_field.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

#include <chrono>

AutoReplyList::AutoReplyList(QString name_, QList<std::shared_ptr<AutoReply>> autoReply_)
    : name(std::move(name_)), autoReply(std::move(autoReply_))
{
}

std::shared_ptr<AutoReplyList> AutoReplyList::fromJson(const nlohmann::ordered_json &json)
{
    JsonField::requireObject(json, "an auto-reply list");
    const auto rules = json.find("autoReply");
    // A list without an array under "autoReply" is refused before any rule is read; a rule that
    // throws in AutoReply::fromJson drops the partly built list with it.
    if (rules == json.end() || !rules->is_array())
        throw VlError(QStringLiteral("\"autoReply\" is not an array"));
    auto list = std::make_shared<AutoReplyList>(JsonField::text(json, "name"));
    for (const auto &rule : *rules)
        list->autoReply.append(AutoReply::fromJson(rule));
    return list;
}

nlohmann::ordered_json AutoReplyList::toJson() const
{
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const auto &rule : autoReply)
        rules.push_back(rule->toJson());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name.toStdString();
    json["autoReply"] = std::move(rules);
    return json;
}

std::shared_ptr<AutoReplyList> AutoReplyList::from(const AutoReplyList &other)
{
    auto list = std::make_shared<AutoReplyList>(other.name);
    list->autoReply.reserve(other.autoReply.size());
    for (const auto &rule : other.autoReply)
        list->autoReply.append(AutoReply::from(*rule));
    return list;
}

void AutoReplyList::copy(const AutoReplyList &source)
{
    name = source.name;
    // A list of its own (QList copies on write), holding the same rule objects.
    autoReply = source.autoReply;
    autoReply.detach();
}

void AutoReplyList::del(qsizetype index)
{
    if (index >= 0 && index < autoReply.size())
        autoReply.removeAt(index);
}

AutoReplyList::Answer AutoReplyList::answer(const QByteArray &frame, AutoReplyHost &host)
{
    using Clock = std::chrono::steady_clock;
    Answer answer;
    for (qsizetype i = 0; i < autoReply.size(); ++i) {
        AutoReply &rule = *autoReply[i];
        // Only Script rules are timed; for the others no clock is read and start stays unused.
        const bool timed = rule.matchType() == AutoReply::MatchType::Script;
        const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
        QList<int> reply;
        try {
            reply = rule.didRecved(frame, host);
        } catch (...) {
            // A result of the wrong shape: nothing is sent for the frame.
            if (timed)
                answer.scriptRuns.append({i, std::chrono::nanoseconds(Clock::now() - start).count()});
            // Replies from earlier rules are dropped, but the timing of the failing rule is still
            // recorded, and the rules after it are never run for this frame.
            answer.replies.clear();
            answer.failure = Failure{i, ErrorCapture::describe(std::current_exception())};
            return answer;
        }
        if (timed)
            answer.scriptRuns.append({i, std::chrono::nanoseconds(Clock::now() - start).count()});
        if (reply.isEmpty())
            continue;
        // The check is made over the low 8 bits of each value, so a reply value of 0x141 is
        // checked and sent as 0x41. A check error drops only this rule's reply; the loop goes on
        // with the next rule.
        FrameCheck::Appended checked = rule.check().append(EUtil::lowBytes(reply));
        if (checked.error.isEmpty())
            answer.replies.append({i, std::move(checked.frame)});
        else
            answer.checkFailures.append({i, checked.error});
    }
    return answer;
}

QList<QList<int>> AutoReplyList::didRecved(const QByteArray &frame, AutoReplyHost &host)
{
    QList<QList<int>> replies;
    for (const auto &rule : autoReply) {
        // Unlike answer(), an exception from a rule reaches the caller here, and the replies
        // already gathered are lost.
        QList<int> reply = rule->didRecved(frame, host);
        if (!reply.isEmpty())
            replies.append(std::move(reply));
    }
    return replies;
}
