#pragma once

#include "vl_lib/com/driver/device_identity.h"

#include <QString>

#include <memory>
#include <optional>

class ComDriver;

// Picks the kind of driver a port name needs: a network port (ComNetwork) for a name that
// starts with "rfc2217://" or "tcp://", a serial port (ComProcess) for any other.
class ComDriverFactory {
public:
    ComDriverFactory() = delete;

    // A new, closed driver for the port.
    static std::unique_ptr<ComDriver> create(const QString &comId);
    // Whether driver is of the kind the port name needs.
    static bool suits(const ComDriver &driver, const QString &comId);
    // The port name under which a device a driver reported (deviceIdentity) is present now;
    // nothing while it is away. Each kind of link looks in its own way; it must be cheap
    // enough to ask twice a second.
    static std::optional<QString> locate(const DeviceIdentity &device);
};
