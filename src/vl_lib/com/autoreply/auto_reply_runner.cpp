#include "vl_lib/com/autoreply/auto_reply_runner.h"

#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/error_capture.h"

namespace {

// Each value reduced to its low 8 bits, as the port writes it.
QByteArray lowBytes(const QList<int> &values)
{
    QByteArray bytes(values.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes[i] = static_cast<char>(values[i] & 0xff);
    return bytes;
}

} // namespace

AutoReplyRunner::AutoReplyRunner(const AutoReplyList &list)
    : m_source(AutoReplyList::from(list)), m_list(AutoReplyList::from(*m_source))
{
}

AutoReplyRunner::AutoReplyRunner(const AutoReply &rule)
    : AutoReplyRunner(AutoReplyList(QString(), {AutoReply::from(rule)}))
{
}

AutoReplyRunner::~AutoReplyRunner() = default;

void AutoReplyRunner::reset()
{
    m_list = AutoReplyList::from(*m_source);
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
    try {
        for (const QList<int> &reply : m_list->didRecved(frame, *this))
            result.replies.append(lowBytes(reply));
    } catch (...) {
        // A result of the wrong shape fails the whole frame: nothing is sent for it.
        result.replies.clear();
        ScriptError error;
        error.message = ErrorCapture::describe(std::current_exception());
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
