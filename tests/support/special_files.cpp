#include "support/special_files.h"

#include <QDir>
#include <QFile>

bool makeSpecialFile(SpecialFile kind, const QString &path, std::unique_ptr<FifoGuard> &fifo)
{
    switch (kind) {
    case SpecialFile::Fifo:
        fifo = std::make_unique<FifoGuard>(path);
        return fifo->made();
    case SpecialFile::Device:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case SpecialFile::Directory:
        return QDir().mkdir(path);
    case SpecialFile::Oversized: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(16 * 1024 * 1024 + 1);
    }
    }
    return false;
}
