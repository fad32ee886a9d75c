#include "support/test_files.h"

#include "vl_lib/data_file_saver.h"
#include "vl_lib/mlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TestFiles::write(const QString &path, const QByteArray &content)
{
    waitForSaves();
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

QByteArray TestFiles::read(const QString &path)
{
    waitForSaves();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestFiles::setAside(const QString &path)
{
    const QFileInfo info(path);
    QStringList found;
    const QDir dir = info.dir();
    for (const QString &name :
         dir.entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files))
        found.append(dir.filePath(name));
    return found;
}

void TestFiles::waitForSaves()
{
    DataFileSaver::instance().flush();
    // A failure is logged on the saver's thread and reaches the observers through this one.
    if (QCoreApplication::instance() && MLog::hasInstance())
        QCoreApplication::sendPostedEvents(&MLog::instance(), QEvent::MetaCall);
}
