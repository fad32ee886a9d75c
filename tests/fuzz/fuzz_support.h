#pragma once

#include "vl_lib/com/managers.h"
#include "vl_lib/data_file_saver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Helpers shared by the fuzz targets.
namespace fuzz {

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A private folder for this fuzzing process, made once.
inline QString workDir()
{
    static const QString dir = [] {
        const QString path =
            QDir::tempPath() + QStringLiteral("/vl-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(path + QStringLiteral("/mdata"));
        return path;
    }();
    return dir;
}

// The process-wide managers, made once and kept for the whole fuzzing process.
inline void makeManagers()
{
    static const Managers *managers = new Managers;
    (void)managers;
}

// Writes the input as the data file `name` in workDir()/mdata and returns its path, once the
// saves of the round before are written (so none lands after it).
inline QString dataFile(const QString &name, const uint8_t *data, size_t size)
{
    DataFileSaver::instance().flush();
    const QString path = workDir() + QStringLiteral("/mdata/") + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Removes the copies that the loaders set aside, so the folder does not grow.
inline void dropSetAside()
{
    QDir dir(workDir() + QStringLiteral("/mdata"));
    for (const QString &name : dir.entryList({QStringLiteral("*.unreadable-*")}, QDir::Files))
        dir.remove(name);
}

} // namespace fuzz
