/*
 * Display text is collected in m_pending and written out by flush(), either at once when the
 * buffer is large or from a single-shot timer. flush() reuses the open file while its path still
 * leads to it, and reopens it otherwise. A failed write drops the text and reports once until a
 * write succeeds.
 */
#include "vl_lib/com/entry/recv_file.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"


#include <sys/stat.h>

RecvFile::RecvFile(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ErrorCapture::run([this] { flush(); }); });
}

RecvFile::~RecvFile()
{
    close();
}

void RecvFile::append(const QString &path, const QString &text)
{
    if (path != m_path) {
        // The old path's waiting text is written to its own file before the path changes.
        close();
        m_path = path;
    }
    m_pending.append(text.toUtf8());
    // At 256 KiB waiting the text is written at once. Otherwise only the first append of a batch
    // starts the timer, so the text waits at most kFlushMs.
    if (m_pending.size() >= kFlushBytes)
        flush();
    else if (!m_timer.isActive())
        m_timer.start(kFlushMs);
}

bool RecvFile::pathLeadsToOpenFile() const
{
    struct stat atPath {};
    struct stat open {};
    // Equal device and inode mean the path still names the open file, also through another link.
    return ::stat(QFile::encodeName(m_path).constData(), &atPath) == 0 &&
           ::fstat(m_file.handle(), &open) == 0 && atPath.st_dev == open.st_dev &&
           atPath.st_ino == open.st_ino;
}

bool RecvFile::openAtPath(QString *reason)
{
    if (m_file.isOpen()) {
        if (pathLeadsToOpenFile())
            return true;
        // Deleted or moved away while recording: the recording goes on at its path.
        qCDebug(vlTrace).noquote() << "receive file gone, made again:" << m_path;
        m_file.close();
    }
    return OutsideFile::openForAppend(m_file, m_path, false, reason);
}

void RecvFile::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    // Pending is emptied before writing, so text that fails is dropped, not retried.
    const QByteArray bytes = std::exchange(m_pending, QByteArray());
    QString reason;
    if (openAtPath(&reason) && OutsideFile::writeAll(m_file, bytes, &reason)) {
        m_failing = false;
        return;
    }
    // Closing forces the next flush to open the path again.
    m_file.close();
    // Only the first failure of a run is reported; a success clears m_failing.
    if (!std::exchange(m_failing, true)) {
        ErrorCapture::run([&] {
            throw VlError(QStringLiteral("cannot write receive file %1: %2").arg(m_path, reason));
        });
    }
}

void RecvFile::close()
{
    flush();
    m_file.close();
}
