#pragma once

#include "vl_lib/com/driver/device_identity.h"
#include "vl_lib/com/driver/serial/serial_port_info.h"

#include <QList>
#include <QString>

#include <optional>

// The system's serial ports as libserialport and sysfs describe them.
class SerialDevices {
public:
    SerialDevices() = delete;

    // Every port the system offers, in the library's order. Throws VlError.
    static QList<SerialPortInfo> list();
    // One port by name; nothing when the system has no such port. Opens nothing.
    static std::optional<SerialPortInfo> find(const QString &name);
    // The name under which a device is present now, nothing while it is away. Reads sysfs
    // only: no port is opened or probed, so it may run often.
    static std::optional<QString> locate(const DeviceIdentity &device);
};
