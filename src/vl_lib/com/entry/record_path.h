#pragma once

#include <QString>

// Where a recording (a receive file or a script log) must not go. Preparing a recording
// empties the file at its path and every line is appended to it, so a path that leads to one
// of the program's own data files (config.jsn, comList.jsn, autoReply.jsn, quckCmd.jsn) or to
// the diagnostic profile would destroy it, by whatever spelling it gets there ("..", a linked
// folder, a hard link). A path holding a NUL character would be cut off at the NUL by the
// system and record somewhere else than it says.
class RecordPath {
public:
    RecordPath() = delete;

    // Why a recording may not go to path; empty when it may.
    static QString refusal(const QString &path);
    // The path as a log line can show it: a NUL written as "\0".
    static QString shown(const QString &path);
};
