#include "vl_lib/keyboard/paced_send.h"

PacedSend::PacedSend(Write write, QObject *parent) : QObject(parent), m_write(std::move(write))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void PacedSend::start(const QByteArray &bytes, int msPerByte)
{
    if (isRunning())
        stop();
    m_bytes = bytes;
    m_at = 0;
    m_msPerByte = std::max(msPerByte, 0);
    if (m_msPerByte == 0 || bytes.size() <= 1) {
        m_at = bytes.size();
        if (!bytes.isEmpty())
            m_write(bytes);
        emit progress(m_at, m_bytes.size());
        emit finished(false);
        return;
    }
    // One byte at once, the next ones at the pace.
    tick();
    m_timer.start(m_msPerByte);
}

void PacedSend::tick()
{
    if (m_at >= m_bytes.size())
        return;
    m_write(m_bytes.mid(m_at, 1));
    ++m_at;
    emit progress(m_at, m_bytes.size());
    if (m_at >= m_bytes.size()) {
        m_timer.stop();
        emit finished(false);
    }
}

void PacedSend::stop()
{
    if (!isRunning())
        return;
    m_timer.stop();
    emit progress(m_at, m_bytes.size());
    emit finished(true);
}
