#pragma once

#include <QString>

#include <functional>
#include <optional>

// The script log of one port entry: the "log" texts of its script rules, each appended as a
// time-stamped line to the file its template names, resolved at the first line. When the
// path cannot be resolved (an empty template, a path no recording may go to, a folder that
// cannot be made) or the file cannot be written, the line is dropped and one "MDATA" line
// says why for the run of such lines; newRun() (at each connect) starts a new run.
class ScriptLog {
public:
    // The path for a port name; throws when it cannot be made.
    using Resolve = std::function<QString(const QString &com)>;

    // Appends text to *path, first resolving it for com when unset. Without resolve, nothing
    // is written (an entry without services).
    void write(std::optional<QString> &path, const Resolve &resolve, const QString &com,
               const QString &text);
    void newRun() { m_failing = false; }

private:
    bool resolvePath(std::optional<QString> &path, const Resolve &resolve, const QString &com);
    void failed(const QString &message);

    // A run of failures is under way (its first one was logged).
    bool m_failing = false;
};
