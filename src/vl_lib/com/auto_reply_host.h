#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What a script auto-reply rule needs of the port entry it answers for: the entry's
// script state, handed from one script run to the next, and its script-log writer.
class AutoReplyHost {
public:
    virtual ~AutoReplyHost() = default;

    // Absent until the first script run on this entry.
    virtual std::optional<QVariantMap> &jsVars() = 0;
    // Appends one line to the entry's script log.
    virtual void doJsLogSave(const QString &text) = 0;
    // The "plot" member of a script's result, for the entry's plot; ignored by default.
    virtual void didScriptPlot(const QVariant &values) { Q_UNUSED(values); }
};
