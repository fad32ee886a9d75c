#include "vl_lib/com/port_reader.h"

#include "vl_lib/com/sp_check.h"

#include <libserialport.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <pthread.h>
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
    sp_event_set *events = nullptr;
    SpCheck::check(sp_new_event_set(&events), "sp_new_event_set");
    const int added = sp_add_port_events(events, m_port,
                                         static_cast<sp_event>(SP_EVENT_RX_READY | SP_EVENT_ERROR));
    if (added < 0) {
        sp_free_event_set(events);
        SpCheck::check(added, "sp_add_port_events");
    }
    m_stop = false;
    m_thread = std::thread([this, events] { run(events); });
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
    if (m_thread.joinable())
        m_thread.join();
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
    std::lock_guard lock(m_mutex);
    m_gap = gap;
}

// How long to wait for bytes: until the gap after the last read ends, at most kWaitMs.
int PortReader::waitMs()
{
    std::lock_guard lock(m_mutex);
    if (!m_gapOpen || m_gap.count() <= 0)
        return kWaitMs;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_lastRead + m_gap - Clock::now());
    return int(std::clamp<qint64>(left.count(), 0, kWaitMs));
}

void PortReader::reportGap()
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_gapOpen || m_gap.count() <= 0 || Clock::now() - m_lastRead < m_gap)
            return;
        m_gapOpen = false;
        wake = !std::exchange(m_notified, true);
    }
    if (wake)
        m_notify();
}

void PortReader::run(void *eventSet)
{
    auto *events = static_cast<sp_event_set *>(eventSet);
    std::vector<char> chunk(64 * 1024);
    while (!m_stop) {
        {
            // Wait while the user-interface thread has not taken enough of what was read.
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_stop || m_pending.size() < kMaxPending; });
        }
        if (m_stop)
            break;
        const int timeout = waitMs();
        const auto before = Clock::now();
        const int waited = timeout > 0 ? sp_wait(events, unsigned(timeout)) : 0;
        if (waited < 0) {
            fail(SpCheck::error(waited, "sp_wait"));
            break;
        }
        // A wait that ends well before its time without bytes may be a hung-up port; short
        // waits (the end of a gap) tell nothing.
        const bool early = timeout >= kWaitMs / 2 &&
                           Clock::now() - before < std::chrono::milliseconds(timeout / 2);
        // Before reading: bytes read now are stamped after this look.
        reportGap();
        if (!readWaiting(chunk.data(), static_cast<qsizetype>(chunk.size()), early))
            break;
    }
    sp_free_event_set(events);
}

// Reads what the port holds; false when the port failed and the reader must end.
bool PortReader::readWaiting(char *chunk, qsizetype chunkSize, bool wokeEarly)
{
    const int waiting = sp_input_waiting(m_port);
    if (waiting < 0) {
        fail(SpCheck::error(waiting, "sp_input_waiting"));
        return false;
    }
    if (waiting == 0) {
        if (!wokeEarly)
            return true;
        // Woken without data: a hung-up or removed device wakes every wait at once. A read
        // tells such a port apart from a spurious wake-up.
        const int got = sp_nonblocking_read(m_port, chunk, 1);
        if (got < 0) {
            fail(SpCheck::error(got, "sp_nonblocking_read"));
            return false;
        }
        if (got > 0) {
            publish(chunk, got);
            return true;
        }
        int fd = -1;
        sp_get_port_handle(m_port, &fd);
        pollfd probe{fd, POLLIN, 0};
        if (fd < 0 ||
            (poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
            fail(VlError(QStringLiteral("sp_wait: the port hung up")));
            return false;
        }
        return true;
    }
    const int got = sp_nonblocking_read(
        m_port, chunk, static_cast<size_t>(std::min<qsizetype>(waiting, chunkSize)));
    if (got < 0) {
        fail(SpCheck::error(got, "sp_nonblocking_read"));
        return false;
    }
    if (got > 0)
        publish(chunk, got);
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
        m_lastRead = Clock::now();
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
