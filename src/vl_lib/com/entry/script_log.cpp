#include "vl_lib/com/entry/script_log.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"

#include <QFile>

#include <utility>

void ScriptLog::write(std::optional<QString> &path, const Resolve &resolve, const QString &com,
                      const QString &text)
{
    if (!path && !resolvePath(path, resolve, com))
        return;
    if (path->isEmpty())
        return; // an entry without services writes no script log
    const QString line = u'[' + EUtil::dateTimeToStringDay() + u' ' +
                         EUtil::dateTimeToStringTimeMs() + u']' + text + u'\n';
    // Written through at once, so nothing waits in memory at quit; only into a regular file,
    // opened without blocking.
    QFile file;
    QString reason;
    if (OutsideFile::openForAppend(file, *path, false, &reason) &&
        OutsideFile::writeAll(file, line.toUtf8(), &reason)) {
        m_failing = false;
        return;
    }
    failed(QStringLiteral("cannot write script log %1: %2").arg(*path, reason));
}

bool ScriptLog::resolvePath(std::optional<QString> &path, const Resolve &resolve,
                            const QString &com)
{
    if (!resolve) {
        path = QString();
        return true;
    }
    // Left unresolved on failure: the next line tries again (the way may be free by then).
    QString resolved;
    try {
        resolved = resolve(com);
    } catch (...) {
        failed(QStringLiteral("script log of %1 not written: %2")
                   .arg(com, ErrorCapture::describe(std::current_exception())));
        return false;
    }
    if (resolved.isEmpty()) {
        failed(QStringLiteral("script log of %1 not written: the script-log template is empty")
                   .arg(com));
        return false;
    }
    path = resolved;
    return true;
}

void ScriptLog::failed(const QString &message)
{
    qCDebug(vlTrace).noquote() << message;
    if (!std::exchange(m_failing, true))
        MLog::e(QStringLiteral("MDATA"), message);
}
