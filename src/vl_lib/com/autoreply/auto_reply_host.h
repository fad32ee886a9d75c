#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class AutoReply;

// What a script auto-reply rule needs of the port entry it answers for: the entry's
// script state, handed from one script run to the next, and its script-log writer.
class AutoReplyHost {
public:
    virtual ~AutoReplyHost() = default;

    // The script state as the compact JSON text of an object, its keys in the order the
    // script gave them; absent until the first script run on this entry.
    virtual std::optional<QByteArray> &jsVars() = 0;
    // Appends one line to the entry's script log.
    virtual void doJsLogSave(const QString &text) = 0;
    // The "plot" member of a script's result as compact JSON, its keys in the order the
    // script gave them; ignored by default.
    virtual void didScriptPlot(const QByteArray &json) { Q_UNUSED(json); }
    // A script rule gave no reply because its run failed: a JavaScript error, a run stopped
    // by a limit, or a script file missing or unreadable. error is the message, followed by
    // a line break and the stack trace when there is one. Ignored by default.
    virtual void didScriptFail(const AutoReply &rule, const QString &error)
    {
        Q_UNUSED(rule);
        Q_UNUSED(error);
    }
    // A note for the user in the entry's terminal (a rule's script was paused, ...); ignored
    // by default.
    virtual void showNote(const QString &text) { Q_UNUSED(text); }
};
