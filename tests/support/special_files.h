#pragma once

#include "support/fifo_guard.h"

#include <QMetaType>
#include <QString>

#include <memory>

// What can stand at a path instead of a readable regular file, for tests of code that must
// refuse it without blocking or reading without end.
enum class SpecialFile {
    Fifo,      // a FIFO nobody writes to (guarded, see FifoGuard)
    Device,    // a link to /dev/zero
    Directory, // a folder
    Oversized, // a sparse regular file one byte over 16 MiB
};
Q_DECLARE_METATYPE(SpecialFile)

// Makes it at path; fifo receives the guard of a FIFO. False on failure.
bool makeSpecialFile(SpecialFile kind, const QString &path, std::unique_ptr<FifoGuard> &fifo);
