#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TestFiles::write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

QByteArray TestFiles::read(const QString &path)
{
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
