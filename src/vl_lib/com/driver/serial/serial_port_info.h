#pragma once

#include "vl_lib/com/driver/device_identity.h"

#include <QList>
#include <QString>

#include <optional>

struct sp_port;

// What libserialport knows of one port the system offers: its name, a description, the
// kind of link, and for a USB adapter its identity and its place on the bus (from sysfs).
struct SerialPortInfo {
    enum class Transport { Native, Usb, Bluetooth };

    QString name;
    QString description;
    Transport transport = Transport::Native;
    // USB only: vendor and product id, and what the device says of itself (empty when it
    // says nothing); bus and address, -1 when unknown.
    std::optional<int> vid;
    std::optional<int> pid;
    QString manufacturer;
    QString product;
    QString serial;
    int usbBus = -1;
    int usbAddress = -1;
    // The USB device's directory name in sysfs ("1-3"), empty when unknown.
    QString usbLocation;
    // Bluetooth only: the device's address.
    QString bluetoothAddress;

    bool isUsb() const { return transport == Transport::Usb; }

    // The ports in the library's order. Throws VlError when the library cannot list them.
    static QList<SerialPortInfo> list();
    // What the library knows of a port it handed out.
    static SerialPortInfo of(sp_port *port);
    // One line for a reader: the name, then the fields known, separated by tabs.
    QString line() const;
    // What a lost device is recognised by when it comes back.
    DeviceIdentity identity() const;
    // The port for a person choosing among ports: the short name, then what is known of the
    // device, two spaces apart, e.g. "ttyUSB0  FT232R USB UART  FTDI  0403:6001  A50285BI".
    QString displayText() const;
    // The short name shown for a port name: without "/dev/".
    static QString shortName(const QString &name);
};
