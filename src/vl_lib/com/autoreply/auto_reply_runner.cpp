#include "vl_lib/com/autoreply/auto_reply_runner.h"

#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"

namespace {

// Fresh copies of the rules, for a run that never pauses a runaway rule: every frame of a
// test run is tried, and a frame stopped by a limit says so in its result.
std::shared_ptr<AutoReplyList> runCopy(const AutoReplyList &source)
{
    std::shared_ptr<AutoReplyList> copy = AutoReplyList::from(source);
    for (const std::shared_ptr<AutoReply> &rule : copy->autoReply)
        rule->setPausing(false);
    return copy;
}

} // namespace

AutoReplyRunner::AutoReplyRunner(const AutoReplyList &list)
    : m_source(AutoReplyList::from(list)), m_list(runCopy(*m_source))
{
}

AutoReplyRunner::AutoReplyRunner(const AutoReply &rule)
    : AutoReplyRunner(AutoReplyList(QString(), {AutoReply::from(rule)}))
{
}

AutoReplyRunner::~AutoReplyRunner() = default;

void AutoReplyRunner::reset()
{
    m_list = runCopy(*m_source);
    m_state.reset();
}

AutoReplyRunner::Result AutoReplyRunner::run(const QByteArray &frame)
{
    Result result;
    result.frame = frame;
    if (frame.isEmpty()) {
        result.state = m_state;
        return result;
    }
    m_current = &result;
    const AutoReplyList::Answer answer = m_list->answer(frame, *this);
    for (const AutoReplyList::RuleReply &reply : answer.replies)
        result.replies.append(reply.bytes);
    if (answer.failure) {
        // A result of the wrong shape fails the whole frame: nothing is sent for it.
        ScriptError error;
        error.message = answer.failure->message;
        result.errors.append(error);
    }
    // A reply whose check could not be made is not sent.
    for (const AutoReplyList::Failure &failure : answer.checkFailures) {
        ScriptError error;
        error.rule = int(failure.rule);
        error.message = failure.message;
        error.checkFailed = true;
        result.errors.append(error);
    }
    m_current = nullptr;
    result.state = m_state;
    return result;
}

QList<AutoReplyRunner::Result> AutoReplyRunner::run(const QList<QByteArray> &frames)
{
    QList<Result> results;
    results.reserve(frames.size());
    for (const QByteArray &frame : frames)
        results.append(run(frame));
    return results;
}

void AutoReplyRunner::doJsLogSave(const QString &text)
{
    if (m_current)
        m_current->logs.append(text);
}

void AutoReplyRunner::didScriptFail(const AutoReply &rule, const QString &error)
{
    if (!m_current)
        return;
    ScriptError failure = ScriptError::fromText(rule.sendScriptFile().value_or(QString()), error);
    for (qsizetype i = 0; i < m_list->autoReply.size(); ++i) {
        if (m_list->autoReply[i].get() == &rule)
            failure.rule = int(i);
    }
    m_current->errors.append(failure);
}
