#pragma once

#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/autoreply/script_error.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class AutoReply;
class AutoReplyList;

// Runs received frames through an auto-reply list, or a single rule, without a port: what a
// port entry with auto-reply on would send, log and keep for each frame. The rules answer
// through their own API (AutoReplyList::didRecved), so the engine, its limits and the
// building of replies are those of a port; the script state is carried from frame to frame
// as on a port entry.
//
// The runner works on its own copies of the rules, made when it is made: running it never
// touches the rules a port uses (their script runtimes, globals or cached script text), and
// its script runs read the script files afresh. Script logs are collected, not written.
//
// Everything runs on the calling thread, synchronously; one frame's scripts take at most the
// engine's time limit each. A runner belongs to one thread at a time.
class AutoReplyRunner : private AutoReplyHost {
public:
    // What one frame gave.
    struct Result {
        QByteArray frame;
        // The replies in list order, each as the port would write it (the low 8 bits of
        // each value), each non-empty.
        QList<QByteArray> replies;
        // The script log texts, in the order the rules wrote them.
        QStringList logs;
        // The script state after the frame, compact JSON of an object; absent until a script
        // rule has run.
        std::optional<QByteArray> state;
        // The failures of this frame: script rules that failed (no reply from them), or a
        // result of the wrong shape, which fails the whole frame (then there are no
        // replies).
        QList<ScriptError> errors;

        bool ok() const { return errors.isEmpty(); }
    };

    explicit AutoReplyRunner(const AutoReplyList &list);
    explicit AutoReplyRunner(const AutoReply &rule);
    ~AutoReplyRunner() override;
    AutoReplyRunner(const AutoReplyRunner &) = delete;
    AutoReplyRunner &operator=(const AutoReplyRunner &) = delete;

    // Runs one frame (never empty; an empty one gives an empty result) with the state the
    // previous frame left.
    Result run(const QByteArray &frame);
    // Runs the frames in order, carrying the state along.
    QList<Result> run(const QList<QByteArray> &frames);

    // Starts again as new: fresh copies of the rules (new script runtimes, the script files
    // read again at the next run) and no state.
    void reset();

    // The state the last frame left; absent before any script rule ran.
    const std::optional<QByteArray> &state() const { return m_state; }
    // The rules the runner works on (its own copies).
    const AutoReplyList &list() const { return *m_list; }

private:
    std::optional<QByteArray> &jsVars() override { return m_state; }
    void doJsLogSave(const QString &text) override;
    void didScriptFail(const AutoReply &rule, const QString &error) override;

    // The rules as given, never run; each reset copies them.
    std::shared_ptr<AutoReplyList> m_source;
    std::shared_ptr<AutoReplyList> m_list;
    std::optional<QByteArray> m_state;
    // The frame being run.
    Result *m_current = nullptr;
};
