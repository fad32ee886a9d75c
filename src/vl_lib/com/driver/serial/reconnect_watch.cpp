/*
 * Polls look on a timer for the device given to start(). m_device doubles as the watching flag,
 * and watchingChanged fires only when it turns on or off.
 */
#include "vl_lib/com/driver/serial/reconnect_watch.h"

#include "vl_lib/error_capture.h"

ReconnectWatch::ReconnectWatch(Look look, QObject *parent)
    : QObject(parent), m_look(std::move(look))
{
    m_timer.setInterval(kLookMs);
    connect(&m_timer, &QTimer::timeout, this, ErrorCapture::guarded([this] { lookNow(); }));
}

void ReconnectWatch::start(const DeviceIdentity &device)
{
    // A restart while watching replaces the device without a second signal.
    const bool was = isWatching();
    m_device = device;
    m_timer.start();
    if (!was)
        emit watchingChanged(true);
}

void ReconnectWatch::stop()
{
    m_timer.stop();
    // A stop while not watching emits nothing.
    if (!std::exchange(m_device, std::nullopt))
        return;
    emit watchingChanged(false);
}

void ReconnectWatch::lookNow()
{
    if (!m_device)
        return;
    // A copy: a successful look may stop (and so clear) the watch itself.
    const DeviceIdentity device = *m_device;
    if (m_look(device))
        stop();
}
