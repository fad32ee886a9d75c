#include "vl_lib/com/gap_framer.h"

#include "vl_lib/error_capture.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

GapFramer::GapFramer() = default;

GapFramer::~GapFramer() = default;

void GapFramer::start(int gapTime)
{
    m_buffer = QByteArray();
    m_lastSeen = 0;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(),
                         [this] { ErrorCapture::run([this] { tick(); }); });
    }
    m_timer->start(std::max(gapTime, 1));
}

void GapFramer::stop()
{
    if (m_timer)
        m_timer->stop();
}

bool GapFramer::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void GapFramer::append(const QByteArray &chunk)
{
    m_lastByteAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
    if (m_buffer.isEmpty())
        m_buffer = chunk;
    else
        m_buffer.append(chunk);
    // A frame handler may stop framing (by closing the port): the rest then waits.
    while (isRunning() && m_buffer.size() >= kMaxFrame) {
        m_lastSeen = 0;
        deliver(kMaxFrame);
    }
}

void GapFramer::flush()
{
    if (!m_buffer.isEmpty())
        deliver(m_buffer.size());
}

void GapFramer::tick()
{
    const qsizetype n = m_buffer.size();
    if (n == 0) {
        m_lastSeen = 0;
    } else if (n == m_lastSeen) {
        m_lastSeen = 0;
        deliver(n);
    } else {
        m_lastSeen = n;
    }
}

void GapFramer::deliver(qsizetype n)
{
    QByteArray frame;
    if (n >= m_buffer.size()) {
        frame = std::exchange(m_buffer, QByteArray());
    } else {
        frame = m_buffer.left(n);
        m_buffer.remove(0, n);
    }
    if (onFrame && !frame.isEmpty())
        ErrorCapture::run([&] { onFrame(frame); });
}
