#pragma once

#include <QList>
#include <QString>

#include <optional>

// What libserialport knows of one port the system offers: its name, a description, the
// kind of link, and for a USB adapter its identity.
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
    // Bluetooth only: the device's address.
    QString bluetoothAddress;

    // The ports in the library's order. Throws VlError when the library cannot list them.
    static QList<SerialPortInfo> list();
    // One line for a reader: the name, then the fields known, separated by tabs.
    QString line() const;
};
