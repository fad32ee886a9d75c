#pragma once

#include "vl_lib/com/driver/device_identity.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Watches for a lost device: about twice a second (kLookMs) it asks look whether the device
// is back and open again, until look says so or the watch is stopped. Knows nothing of
// the kind of link: look does the finding (ComDriverFactory::locate) and the opening.
class ReconnectWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kLookMs = 500;
    // One look for the device; true once it is open again, which ends the watch.
    using Look = std::function<bool(const DeviceIdentity &device)>;

    explicit ReconnectWatch(Look look, QObject *parent = nullptr);

    // Starts (or restarts) watching for device; the first look comes after kLookMs.
    void start(const DeviceIdentity &device);
    void stop();
    bool isWatching() const { return m_device.has_value(); }
    // The device watched for; nothing when not watching.
    const std::optional<DeviceIdentity> &device() const { return m_device; }

    // One look now (the timer's tick; public so that tests can drive it).
    void lookNow();

signals:
    void watchingChanged(bool watching);

private:
    Look m_look;
    QTimer m_timer;
    std::optional<DeviceIdentity> m_device;
};
