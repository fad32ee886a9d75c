#include "vl_lib/com/driver/serial/port_reader.h"

#include "vl_lib/com/driver/serial/sp_check.h"

#include <libserialport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

PortReader::PortReader(sp_port *port, std::function<void()> notify)
    : m_port(port), m_notify(std::move(notify))
{
}

PortReader::~PortReader()
{
    stop();
}

void PortReader::start()
{
    int fd = -1;
    SpCheck::check(sp_get_port_handle(m_port, &fd), "sp_get_port_handle");
    m_stop = false;
    if (m_wakeFd < 0)
        m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw VlError(QStringLiteral("eventfd: ") + qt_error_string(errno), errno);
    m_thread = std::thread([this, fd] { run(fd); });
    // Named for profilers and /proc.
    pthread_setname_np(m_thread.native_handle(), "vl-port-reader");
}

void PortReader::stop()
{
    m_stop = true;
    {
        std::lock_guard lock(m_mutex);
        m_room.notify_all();
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void PortReader::wake()
{
    if (m_wakeFd < 0)
        return;
    const quint64 one = 1;
    // A full counter still wakes the wait; nothing more to do when the write fails.
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

PortReader::Taken PortReader::take()
{
    std::lock_guard lock(m_mutex);
    Taken taken{std::exchange(m_pending, {}), std::exchange(m_pieces, {}), m_error};
    m_error.reset();
    m_notified = false;
    m_room.notify_all();
    return taken;
}

void PortReader::setHoldLimit(qsizetype bytes)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_holdLimit = std::max<qsizetype>(bytes, 1);
        wake = !m_notified && !m_pending.isEmpty() && m_pending.size() >= m_holdLimit;
        m_notified = m_notified || wake;
    }
    if (wake)
        m_notify();
}

void PortReader::setGap(std::chrono::milliseconds gap)
{
    {
        std::lock_guard lock(m_mutex);
        m_gap = gap;
    }
    // A wait without a limit takes the new gap.
    wake();
}

// How long to wait for bytes: until the gap after the last read ends; without a gap to
// time, until bytes come or the thread is woken (-1).
int PortReader::waitMs(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (!m_gapOpen || m_gap.count() <= 0)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_lastRead + m_gap - now);
    return int(std::clamp<qint64>(left.count(), 0, m_gap.count()));
}

void PortReader::reportGap(Clock::time_point now)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_gapOpen || m_gap.count() <= 0 || now - m_lastRead < m_gap)
            return;
        m_gapOpen = false;
        wake = !std::exchange(m_notified, true);
    }
    if (wake)
        m_notify();
}

// The port's own descriptor is polled directly: libserialport's wait allocates and reads the
// clock on every call, and this loop runs once per chunk of a steady trickle.
void PortReader::run(int fd)
{
    std::vector<char> chunk(64 * 1024);
    while (!m_stop) {
        waitForRoom();
        if (m_stop)
            break;
        const int timeout = waitMs(Clock::now());
        pollfd ready[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int polled = timeout != 0 ? poll(ready, 2, timeout) : 0;
        if (polled < 0 && errno != EINTR) {
            fail(VlError(QStringLiteral("poll: ") + qt_error_string(errno)));
            break;
        }
        if (polled > 0 && ready[1].revents) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof count);
        }
        // Before reading: bytes read now are stamped after this look.
        reportGap(Clock::now());
        if (!readWaiting(chunk.data(), static_cast<qsizetype>(chunk.size()),
                         polled > 0 ? ready[0].revents : 0))
            break;
    }
}

// Waits while the user-interface thread has not taken enough of what was read; while bytes
// stream in, reads are also spaced out (see kMaxSpacing).
void PortReader::waitForRoom()
{
    bool full = false;
    {
        std::lock_guard lock(m_mutex);
        full = m_pending.size() >= kMaxPending;
    }
    const bool holdDevice = full && m_dtrFlow;
    if (holdDevice)
        sp_set_dtr(m_port, SP_DTR_OFF);
    std::chrono::milliseconds spacing{0};
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_stop || m_pending.size() < kMaxPending; });
        if (m_streaming)
            spacing = std::min(m_gap / 16, kMaxSpacing);
    }
    // A plain sleep: a timed wait on the condition costs more wake-ups, and a stop waits at
    // most kMaxSpacing for it.
    if (!m_stop && spacing.count() > 0)
        std::this_thread::sleep_for(spacing);
    if (holdDevice && !m_stop)
        sp_set_dtr(m_port, SP_DTR_ON);
}

// Reads what the port holds; false when the port failed and the reader must end. A hung-up or
// removed device reports a hang-up or an error on every wait and has nothing to read.
bool PortReader::readWaiting(char *chunk, qsizetype chunkSize, short revents)
{
    if (revents == 0)
        return true;
    const int got = sp_nonblocking_read(m_port, chunk, static_cast<size_t>(chunkSize));
    if (got < 0) {
        fail(SpCheck::error(got, "sp_nonblocking_read"));
        return false;
    }
    if (got > 0) {
        publish(chunk, got);
        return true;
    }
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // Nothing to read from a port that reports a hang-up: the port's own error (EIO from
        // a removed device) names the reason best.
        const int waiting = sp_input_waiting(m_port);
        fail(waiting < 0 ? SpCheck::error(waiting, "sp_input_waiting")
                         : VlError(QStringLiteral("poll: the port hung up")));
        return false;
    }
    return true;
}

void PortReader::publish(const char *data, qsizetype size)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Stamped under the lock: bytes the other thread did not see when it took what
        // waited are stamped later than that take.
        m_pending.append(data, size);
        const Clock::time_point now = Clock::now();
        m_streaming = size < kSmallRead && now - m_lastRead <= kMaxSpacing + kStreamingPause;
        m_lastRead = now;
        m_pieces.push_back({m_pending.size(), m_lastRead});
        m_gapOpen = true;
        wake = !m_notified && (m_pending.size() >= m_holdLimit || m_pieces.size() >= kMaxPieces);
        m_notified = m_notified || wake;
    }
    if (wake)
        m_notify();
}

void PortReader::fail(VlError error)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
        first = !std::exchange(m_notified, true);
    }
    if (first)
        m_notify();
}
