#include "vl_lib/com/entry/record_path.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/mlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace {

// The path with every folder that exists resolved (links, "..", "."), so that two spellings
// of one place compare equal even when the file itself is not there yet.
QString resolved(const QString &path)
{
    QString rest;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!at.isEmpty()) {
        const QFileInfo info(at);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        }
        const qsizetype slash = at.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest = rest.isEmpty() ? at.mid(slash + 1) : at.mid(slash + 1) + u'/' + rest;
        at = at.left(slash);
    }
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The same file, also through another hard link.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QStringList ownFiles()
{
    QStringList files;
    if (MConfig::hasInstance()) {
        for (const char *name : {"config.jsn", "comList.jsn", "autoReply.jsn", "quckCmd.jsn"})
            files.append(MConfig::instance().dataPath(QLatin1String(name)));
    }
    if (MLog::hasInstance())
        files.append(MLog::instance().profilePath());
    return files;
}

} // namespace

QString RecordPath::refusal(const QString &path)
{
    if (path.contains(QChar(0)))
        return QStringLiteral("the path holds a NUL character");
    // Preparing works on the path with back-slashes as "/": both forms are checked.
    QString normal = path;
    normal.replace(u'\\', u'/');
    for (const QString &own : ownFiles()) {
        const QString ownResolved = resolved(own);
        for (const QString &form : {path, normal}) {
            if (resolved(form) == ownResolved || sameFile(form, own))
                return QStringLiteral("it is the program's own file %1").arg(own);
        }
    }
    return {};
}

QString RecordPath::shown(const QString &path)
{
    QString text = path;
    text.replace(QChar(0), QStringLiteral("\\0"));
    return text;
}
