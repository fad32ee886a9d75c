#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// Writes the data files on a thread of its own, so that a slow or busy disk (the fsync of
// every save) never holds the thread that saves, which is mostly the window's.
//
// A save hands in the whole new content of a file, built by the caller at the moment of
// the save. The files are written one at a time with DataFile::writeAtomic (temporary file,
// checked writes, fsync, rename; held-back files left alone). Saves of one file are written
// in the order they were handed in; a save handed in while an older one of the same file
// still waits replaces it, so only the newest content is written and never an older one
// after it. A save that fails is logged once with the tag "MDATA", naming the file and the
// system's reason, and the old file stays as it was.
//
// The process has one saver, made on first use; freeing it (at the end of the process)
// writes what is pending first. The quit paths call flush() before the log is freed.
class DataFileSaver {
public:
    // Writes one file; throws (VlError) on failure.
    using Writer = std::function<void(const QString &path, const QByteArray &bytes)>;

    explicit DataFileSaver(Writer writer);
    // Writes what is pending, then ends the thread.
    ~DataFileSaver();
    DataFileSaver(const DataFileSaver &) = delete;
    DataFileSaver &operator=(const DataFileSaver &) = delete;

    // The process's saver, writing with DataFile::writeAtomic.
    static DataFileSaver &instance();

    // Hands in the new content of the file at path and returns at once. A file held back in
    // this run (see DataFile) is not saved.
    void save(const QString &path, const QByteArray &bytes);
    // Waits until everything handed in so far is written (or has failed).
    void flush();
    // The newest content handed in for the file at path that is not written yet (waiting
    // or being written); absent when there is none.
    std::optional<QByteArray> pending(const QString &path) const;

    // Replaces the function that writes a file, once everything handed in so far is
    // written; returns the one it replaced. For tests: a slow disk, a failing one.
    Writer setWriter(Writer writer);

private:
    struct Save {
        QString path;
        QByteArray bytes;
    };

    // The key of a file: its absolute, cleaned path.
    static QString keyOf(const QString &path);
    void run();

    Writer m_writer;
    mutable std::mutex m_mutex;
    // Wakes the thread: a save was handed in, or the saver ends.
    std::condition_variable m_wake;
    // Wakes the waiters of flush(): a save was written.
    std::condition_variable m_written;
    // Waiting saves by file, and the order the files are written in (one entry per file).
    std::map<QString, Save> m_waiting;
    std::deque<QString> m_order;
    // The save being written, if any.
    std::optional<QString> m_writingKey;
    QByteArray m_writingBytes;
    bool m_ending = false;
    std::thread m_thread;
};
