#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QFileDevice;

// Opening files that come from outside the program (data files, the profile, scripts,
// recordings) without trusting what stands at their path: a FIFO or a device must neither
// block the window in open() nor be read without end. Only regular files are read, and
// only up to a size limit; recordings go only to regular files or to paths where nothing
// is yet. Nothing here ever blocks on a special file.
class OutsideFile {
public:
    // Far above any real data file or script.
    static constexpr qint64 kMaxReadSize = 16 * 1024 * 1024;

    enum class Read { Ok, Missing, Failed };

    OutsideFile() = delete;

    // Reads the whole regular file at path into bytes. Missing when nothing is there;
    // Failed with the reason (the system's error, "is a FIFO, not a regular file", "is
    // larger than 16 MiB", ...) for anything else that cannot be read.
    static Read readAll(const QString &path, QByteArray *bytes, QString *reason,
                        qint64 maxSize = kMaxReadSize);

    // Opens the regular file at path for reading in pieces, without a size limit; Missing and
    // Failed as for readAll.
    static Read openForRead(QFile &file, const QString &path, QString *reason);

    // Opens file for appending at path: a regular file there is appended to (emptied first
    // when truncate is set), a missing one is created. Anything else is refused with the
    // reason and file stays closed.
    static bool openForAppend(QFile &file, const QString &path, bool truncate, QString *reason);

    // Writes all bytes to the open file straight through to the system (nothing stays in
    // the file's buffer); false with the system's reason ("No space left on device") when a
    // write fails. What was written before the failure stays written.
    static bool writeAll(QFileDevice &file, const QByteArray &bytes, QString *reason);

    // The size limit as a reader would say it ("16 MiB").
    static QString sizeText(qint64 bytes);
};
