#include "support/fifo_guard.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoGuard::FifoGuard(const QString &path, int patienceMs) : m_path(path)
{
    std::signal(SIGPIPE, SIG_IGN);
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
    if (m_made)
        m_thread = std::thread([this, patienceMs] { watch(patienceMs); });
}

FifoGuard::~FifoGuard()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FifoGuard::watch(int patienceMs)
{
    const QByteArray native = QFile::encodeName(m_path);
    auto wait = std::chrono::milliseconds(patienceMs);
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, wait, [this] { return m_stop; })) {
        // Read and write end at once: a waiting reader and a waiting writer both go on.
        const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            m_fired = true;
        }
        wait = std::chrono::milliseconds(200);
    }
}
