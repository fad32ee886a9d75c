#include "vl_lib/com/driver/gap_framer.h"

#include "vl_lib/error_capture.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

GapFramer::GapFramer() = default;

GapFramer::~GapFramer() = default;

void GapFramer::start(int gapTime)
{
    m_buffer = QByteArray();
    m_stamps.clear();
    m_gap = std::chrono::milliseconds(std::max(gapTime, 1));
    m_running = true;
    if (m_timer)
        m_timer->stop();
    reportHoldLimit();
}

void GapFramer::stop()
{
    m_running = false;
    if (m_timer)
        m_timer->stop();
}

void GapFramer::setOwnTimer(bool on)
{
    m_ownTimer = on;
    if (!on && m_timer)
        m_timer->stop();
    reportHoldLimit();
}

void GapFramer::append(QByteArrayView chunk, Clock::time_point arrivedAt)
{
    if (chunk.isEmpty())
        return;
    if (!m_buffer.isEmpty() && m_running && arrivedAt - m_last >= m_gap)
        deliver(m_buffer.size());
    m_last = m_buffer.isEmpty() ? arrivedAt : std::max(m_last, arrivedAt);
    m_buffer.append(chunk);
    m_stamps.push_back({m_buffer.size(), m_last});
    // A frame handler may stop framing (by closing the port): the rest then waits.
    while (m_running && m_buffer.size() >= kMaxFrame)
        deliver(kMaxFrame);
    if (m_ownTimer && m_running && !m_buffer.isEmpty() && !isWaiting())
        arm();
    reportHoldLimit();
}

void GapFramer::flush()
{
    // What the reader still holds arrived before this moment: it belongs to the frames too.
    if (m_running && onPull)
        onPull();
    if (!m_buffer.isEmpty())
        deliver(m_buffer.size());
    reportHoldLimit();
}

void GapFramer::check()
{
    if (!m_running)
        return;
    // Taken before the reader is asked: whatever it hands over later arrived after this
    // moment, so a frame closed now can never have had a byte within the gap after it.
    const Clock::time_point now = clock();
    if (onPull)
        onPull();
    if (!m_running)
        return;
    if (!m_buffer.isEmpty()) {
        if (now - m_last >= m_gap)
            deliver(m_buffer.size());
        else if (m_ownTimer)
            arm();
    }
    reportHoldLimit();
}

std::optional<GapFramer::Clock::time_point> GapFramer::due() const
{
    if (m_buffer.isEmpty())
        return std::nullopt;
    return m_last + m_gap;
}

qsizetype GapFramer::holdLimit() const
{
    if (m_buffer.isEmpty() && m_ownTimer)
        return 1;
    return std::max<qsizetype>(1, kMaxFrame - m_buffer.size());
}

bool GapFramer::isWaiting() const
{
    return m_timer && m_timer->isActive();
}

void GapFramer::arm()
{
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                         [this] { ErrorCapture::run([this] { check(); }); });
    }
    // Rounded up: the timer must not look before the gap has passed.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_last + m_gap - clock());
    m_timer->start(int(std::clamp<qint64>(wait.count(), 0, INT_MAX)));
}

void GapFramer::reportHoldLimit()
{
    if (onHoldLimit)
        onHoldLimit(holdLimit());
}

void GapFramer::deliver(qsizetype n)
{
    QByteArray frame;
    m_frameStamps.clear();
    if (n >= m_buffer.size()) {
        frame = std::exchange(m_buffer, QByteArray());
        m_frameStamps.swap(m_stamps);
        if (m_timer)
            m_timer->stop();
    } else {
        frame = m_buffer.left(n);
        m_buffer.remove(0, n);
        // A run of bytes cut by the frame bound belongs to both frames, with its time.
        auto rest = m_stamps.begin();
        while (rest != m_stamps.end() && rest->end <= n)
            m_frameStamps.push_back(*rest++);
        if (rest != m_stamps.end() && (m_frameStamps.empty() || m_frameStamps.back().end < n))
            m_frameStamps.push_back({n, rest->at});
        m_stamps.erase(m_stamps.begin(), rest);
        for (Stamp &stamp : m_stamps)
            stamp.end -= n;
    }
    if (onFrame && !frame.isEmpty())
        ErrorCapture::run([&] { onFrame(frame); });
    m_frameStamps.clear();
}
