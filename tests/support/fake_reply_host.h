#pragma once

#include "vl_lib/com/autoreply/auto_reply_host.h"

#include <QStringList>

// A port entry's part that script rules use: the state, the script-log lines written and the
// notes shown.
class FakeReplyHost : public AutoReplyHost {
public:
    std::optional<QByteArray> vars;
    QStringList logs;
    QStringList notes;

    std::optional<QByteArray> &jsVars() override { return vars; }
    void doJsLogSave(const QString &text) override { logs.append(text); }
    void showNote(const QString &text) override { notes.append(text); }
};
