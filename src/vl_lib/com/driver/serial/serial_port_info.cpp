/*
 * Builds a SerialPortInfo from libserialport's handle and renders it as text. of() reads the name
 * and description, then by transport either the USB ids, bus and address, the device strings and
 * the sysfs location, or the Bluetooth address. list() applies of() to every port in the library's
 * list. line(), displayText() and identity() only read these fields.
 */
#include "vl_lib/com/driver/serial/serial_port_info.h"

#include "vl_lib/com/driver/serial/sp_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <libserialport.h>

namespace {

const char kSysClassTty[] = "/sys/class/tty";

QString text(const char *value)
{
    // A null string from the library gives an empty one; others are trimmed.
    return value ? QString::fromLocal8Bit(value).trimmed() : QString();
}

// The USB device's directory name (its place on the bus, "1-3") above a tty in sysfs: the
// first directory up from the tty's device that has a bus number.
QString usbLocationOf(const QString &portName)
{
    // E.g. "/dev/ttyUSB0" becomes "/sys/class/tty/ttyUSB0/device" with its links resolved; an
    // empty result means that path does not resolve.
    const QString device = QFileInfo(QStringLiteral("%1/%2/device")
                                         .arg(QLatin1String(kSysClassTty),
                                              SerialPortInfo::shortName(portName)))
                               .canonicalFilePath();
    if (device.isEmpty())
        return {};
    QDir dir(device);
    // At most five levels up; cdUp() failing at the root ends the search early.
    for (int up = 0; up < 5 && dir.cdUp(); ++up) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("busnum"))))
            return dir.dirName();
    }
    return {};
}

} // namespace

SerialPortInfo SerialPortInfo::of(sp_port *port)
{
    SerialPortInfo info;
    info.name = text(sp_get_port_name(port));
    info.description = text(sp_get_port_description(port));
    switch (sp_get_port_transport(port)) {
    case SP_TRANSPORT_USB: {
        info.transport = SerialPortInfo::Transport::Usb;
        int vid = 0;
        int pid = 0;
        // On failure vid and pid stay unset, and line(), displayText() and identity() then leave
        // the ids out.
        if (sp_get_port_usb_vid_pid(port, &vid, &pid) == SP_OK) {
            info.vid = vid;
            info.pid = pid;
        }
        int bus = -1;
        int address = -1;
        if (sp_get_port_usb_bus_address(port, &bus, &address) == SP_OK) {
            info.usbBus = bus;
            info.usbAddress = address;
        }
        info.manufacturer = text(sp_get_port_usb_manufacturer(port));
        info.product = text(sp_get_port_usb_product(port));
        info.serial = text(sp_get_port_usb_serial(port));
        info.usbLocation = usbLocationOf(info.name);
        break;
    }
    case SP_TRANSPORT_BLUETOOTH:
        info.transport = SerialPortInfo::Transport::Bluetooth;
        info.bluetoothAddress = text(sp_get_port_bluetooth_address(port));
        break;
    // Any other transport stays Native with only a name and a description.
    default:
        break;
    }
    return info;
}

QList<SerialPortInfo> SerialPortInfo::list()
{
    sp_port **ports = nullptr;
    SpCheck::check(sp_list_ports(&ports), "sp_list_ports");
    QList<SerialPortInfo> infos;
    // The library's array ends with a null pointer.
    for (sp_port **p = ports; *p; ++p)
        infos.append(of(*p));
    // The list is freed after of() has copied every string into QStrings.
    sp_free_port_list(ports);
    return infos;
}

QString SerialPortInfo::line() const
{
    QStringList fields{name};
    switch (transport) {
    case Transport::Native:
        fields.append(QCoreApplication::translate("SerialPortInfo", "本机"));
        break;
    case Transport::Usb: {
        QString usb = QStringLiteral("USB");
        // Four hex digits each, e.g. 1027 and 24577 give " 0403:6001".
        if (vid && pid)
            usb += QStringLiteral(" %1:%2")
                       .arg(*vid, 4, 16, QLatin1Char('0'))
                       .arg(*pid, 4, 16, QLatin1Char('0'));
        fields.append(usb);
        break;
    }
    case Transport::Bluetooth:
        fields.append(QCoreApplication::translate("SerialPortInfo", "蓝牙"));
        break;
    }
    fields.append(description.isEmpty() ? QCoreApplication::translate("SerialPortInfo", "(无描述)")
                                        : description);
    // Labels are marked with QT_TRANSLATE_NOOP for extraction and translated here; an empty value
    // adds no field.
    const auto add = [&fields](const char *label, const QString &value) {
        if (!value.isEmpty())
            fields.append(QCoreApplication::translate("SerialPortInfo", label) + u' ' + value);
    };
    add(QT_TRANSLATE_NOOP("SerialPortInfo", "制造商"), manufacturer);
    add(QT_TRANSLATE_NOOP("SerialPortInfo", "产品"), product);
    add(QT_TRANSLATE_NOOP("SerialPortInfo", "序列号"), serial);
    // Bus and address are shown only when both are known.
    if (usbBus >= 0 && usbAddress >= 0)
        fields.append(QCoreApplication::translate("SerialPortInfo", "总线 %1 地址 %2")
                          .arg(usbBus)
                          .arg(usbAddress));
    add(QT_TRANSLATE_NOOP("SerialPortInfo", "蓝牙地址"), bluetoothAddress);
    return fields.join(u'\t');
}

DeviceIdentity SerialPortInfo::identity() const
{
    DeviceIdentity identity;
    identity.name = name;
    // Without both ids the identity carries only the name.
    if (isUsb() && vid && pid) {
        identity.vid = *vid;
        identity.pid = *pid;
        identity.serial = serial;
        identity.usbLocation = usbLocation;
    }
    return identity;
}

QString SerialPortInfo::shortName(const QString &name)
{
    // Five characters: the length of "/dev/".
    return name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
}

QString SerialPortInfo::displayText() const
{
    const QString base = shortName(name);
    QStringList parts{base};
    if (isUsb()) {
        if (!product.isEmpty())
            parts.append(product);
        // The manufacturer is left out when the product already names it in any case, e.g. product
        // "FTDI FT232R", manufacturer "ftdi".
        if (!manufacturer.isEmpty() && !product.contains(manufacturer, Qt::CaseInsensitive))
            parts.append(manufacturer);
        if (vid && pid)
            parts.append(QStringLiteral("%1:%2")
                             .arg(*vid, 4, 16, QLatin1Char('0'))
                             .arg(*pid, 4, 16, QLatin1Char('0')));
        if (!serial.isEmpty())
            parts.append(serial);
    } else if (!description.isEmpty() && description != base) {
        parts.append(description);
    }
    return parts.join(QStringLiteral("  "));
}
