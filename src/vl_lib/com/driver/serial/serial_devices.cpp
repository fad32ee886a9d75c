#include "vl_lib/com/driver/serial/serial_devices.h"

#include "vl_lib/com/driver/serial/sp_check.h"

#include <QDir>
#include <QFileInfo>

#include <libserialport.h>

namespace {

const char kSysClassTty[] = "/sys/class/tty";

} // namespace

QList<SerialPortInfo> SerialDevices::list()
{
    return SerialPortInfo::list();
}

std::optional<SerialPortInfo> SerialDevices::find(const QString &name)
{
    sp_port *port = nullptr;
    if (name.isEmpty() || sp_get_port_by_name(name.toLocal8Bit().constData(), &port) != SP_OK)
        return std::nullopt;
    SerialPortInfo info = SerialPortInfo::of(port);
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
