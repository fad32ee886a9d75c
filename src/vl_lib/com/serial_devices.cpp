#include "vl_lib/com/serial_devices.h"

#include "vl_lib/com/sp_check.h"

#include <QDir>
#include <QFileInfo>

#include <libserialport.h>

namespace {

const char kSysClassTty[] = "/sys/class/tty";

QString text(const char *value)
{
    return value ? QString::fromLocal8Bit(value).trimmed() : QString();
}

// The USB device's directory name (its place on the bus, "1-3") above a tty in sysfs: the
// first directory up from the tty's device that has a bus number.
QString usbLocationOf(const QString &portName)
{
    const QString device = QFileInfo(QStringLiteral("%1/%2/device")
                                         .arg(QLatin1String(kSysClassTty),
                                              SerialPortInfo::shortName(portName)))
                               .canonicalFilePath();
    if (device.isEmpty())
        return {};
    QDir dir(device);
    for (int up = 0; up < 5 && dir.cdUp(); ++up) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("busnum"))))
            return dir.dirName();
    }
    return {};
}

} // namespace

DeviceIdentity SerialPortInfo::identity() const
{
    DeviceIdentity identity;
    identity.name = name;
    if (usb && vid >= 0 && pid >= 0) {
        identity.vid = vid;
        identity.pid = pid;
        identity.serial = serial;
        identity.usbLocation = usbLocation;
    }
    return identity;
}

QString SerialPortInfo::shortName(const QString &name)
{
    return name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
}

QString SerialPortInfo::displayText() const
{
    const QString base = shortName(name);
    QStringList parts{base};
    if (usb) {
        if (!product.isEmpty())
            parts.append(product);
        if (!manufacturer.isEmpty() && !product.contains(manufacturer, Qt::CaseInsensitive))
            parts.append(manufacturer);
        if (vid >= 0 && pid >= 0)
            parts.append(QStringLiteral("%1:%2")
                             .arg(vid, 4, 16, QLatin1Char('0'))
                             .arg(pid, 4, 16, QLatin1Char('0')));
        if (!serial.isEmpty())
            parts.append(serial);
    } else if (!description.isEmpty() && description != base) {
        parts.append(description);
    }
    return parts.join(QStringLiteral("  "));
}

SerialPortInfo SerialDevices::describe(sp_port *port)
{
    SerialPortInfo info;
    info.name = text(sp_get_port_name(port));
    info.description = text(sp_get_port_description(port));
    info.usb = sp_get_port_transport(port) == SP_TRANSPORT_USB;
    if (!info.usb)
        return info;
    info.manufacturer = text(sp_get_port_usb_manufacturer(port));
    info.product = text(sp_get_port_usb_product(port));
    info.serial = text(sp_get_port_usb_serial(port));
    int vid = -1;
    int pid = -1;
    if (sp_get_port_usb_vid_pid(port, &vid, &pid) == SP_OK) {
        info.vid = vid;
        info.pid = pid;
    }
    info.usbLocation = usbLocationOf(info.name);
    return info;
}

QList<SerialPortInfo> SerialDevices::list()
{
    sp_port **ports = nullptr;
    SpCheck::check(sp_list_ports(&ports), "sp_list_ports");
    QList<SerialPortInfo> infos;
    for (sp_port **p = ports; *p; ++p)
        infos.append(describe(*p));
    sp_free_port_list(ports);
    return infos;
}

std::optional<SerialPortInfo> SerialDevices::find(const QString &name)
{
    sp_port *port = nullptr;
    if (name.isEmpty() || sp_get_port_by_name(name.toLocal8Bit().constData(), &port) != SP_OK)
        return std::nullopt;
    SerialPortInfo info = describe(port);
    sp_free_port(port);
    return info;
}

std::optional<QString> SerialDevices::locate(const DeviceIdentity &device)
{
    if (!device.isUsb()) {
        if (find(device.name))
            return device.name;
        return std::nullopt;
    }
    // The device may be back under its old name or any other: every USB tty is looked at.
    // Entries that are no links (the class directory's own files) are not ports.
    const QDir classDir{QString::fromLatin1(kSysClassTty)};
    const QFileInfoList entries =
        classDir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() || !entry.symLinkTarget().contains(QLatin1String("usb")))
            continue;
        const std::optional<SerialPortInfo> seen =
            find(QStringLiteral("/dev/") + entry.fileName());
        if (seen && device.sameDevice(seen->identity()))
            return seen->name;
    }
    return std::nullopt;
}
