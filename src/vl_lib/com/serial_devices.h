#pragma once

#include "vl_lib/com/device_identity.h"

#include <QList>
#include <QString>

#include <optional>

struct sp_port;

// What the system tells about one serial port: libserialport's description and, for a USB
// adapter, what it reads from sysfs (manufacturer, product, ids, serial number), plus the
// adapter's place on the bus, read from sysfs here.
struct SerialPortInfo {
    // The port name as libserialport lists it ("/dev/ttyUSB0").
    QString name;
    QString description;
    bool usb = false;
    QString manufacturer;
    QString product;
    QString serial;
    int vid = -1;
    int pid = -1;
    QString usbLocation;

    DeviceIdentity identity() const;
    // The port for a person choosing among ports: the short name, then what is known of the
    // device, two spaces apart, e.g. "ttyUSB0  FT232R USB UART  FTDI  0403:6001  A50285BI".
    QString displayText() const;
    // The short name shown for a port name: without "/dev/".
    static QString shortName(const QString &name);
};

// The system's serial ports as libserialport and sysfs describe them.
class SerialDevices {
public:
    SerialDevices() = delete;

    // Every port the system offers, in the library's order. Throws VlError.
    static QList<SerialPortInfo> list();
    // One port by name; nothing when the system has no such port. Opens nothing.
    static std::optional<SerialPortInfo> find(const QString &name);
    // What the library knows of a port it handed out.
    static SerialPortInfo describe(sp_port *port);
    // The name under which a device is present now, nothing while it is away. Reads sysfs
    // only: no port is opened or probed, so it may run often.
    static std::optional<QString> locate(const DeviceIdentity &device);
};
