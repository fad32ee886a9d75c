#pragma once

#include <QString>

// What tells one device from another across an unplug, so that a port entry can find its
// device again under whatever name it comes back: a USB adapter by its serial number (with
// its vendor and product id), one without a serial number by vendor and product id at the
// same place on the bus, anything else by its port name alone.
struct DeviceIdentity {
    // The port name the device had when it was last open.
    QString name;
    // USB vendor and product id, -1 for a device that is not on USB.
    int vid = -1;
    int pid = -1;
    // USB serial number, "" when the device has none.
    QString serial;
    // The USB device's place on the bus, as sysfs names it ("1-3", "2-1.4"); "" when unknown.
    QString usbLocation;

    bool isUsb() const { return vid >= 0 && pid >= 0; }
    // Whether seen, a device present now under any name, is this device.
    bool sameDevice(const DeviceIdentity &seen) const;
    // For traces: "0403:6001 A50285BI", "0403:6001 at 1-3" or the name.
    QString describe() const;

    bool operator==(const DeviceIdentity &) const = default;
};
