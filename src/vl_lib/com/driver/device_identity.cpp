#include "vl_lib/com/driver/device_identity.h"

bool DeviceIdentity::sameDevice(const DeviceIdentity &seen) const
{
    if (!isUsb())
        return seen.name == name;
    if (seen.vid != vid || seen.pid != pid)
        return false;
    if (!serial.isEmpty())
        return seen.serial == serial;
    // Without a serial number, two adapters of one kind differ only by where they are.
    if (!usbLocation.isEmpty())
        return seen.usbLocation == usbLocation;
    return seen.name == name;
}

QString DeviceIdentity::describe() const
{
    if (!isUsb())
        return name;
    const QString ids = QStringLiteral("%1:%2")
                            .arg(vid, 4, 16, QLatin1Char('0'))
                            .arg(pid, 4, 16, QLatin1Char('0'));
    if (!serial.isEmpty())
        return ids + u' ' + serial;
    if (!usbLocation.isEmpty())
        return ids + QStringLiteral(" at ") + usbLocation;
    return ids + u' ' + name;
}
