#include "vl_lib/com/driver/com_driver_factory.h"

#include "vl_lib/com/driver/net/com_network.h"
#include "vl_lib/com/driver/serial/com_process.h"
#include "vl_lib/com/driver/net/net_port_name.h"
#include "vl_lib/com/driver/serial/serial_devices.h"

std::unique_ptr<ComDriver> ComDriverFactory::create(const QString &comId)
{
    if (NetPortName::isNetwork(comId))
        return std::make_unique<ComNetwork>(comId);
    return std::make_unique<ComProcess>(comId);
}

bool ComDriverFactory::suits(const ComDriver &driver, const QString &comId)
{
    if (NetPortName::isNetwork(comId))
        return dynamic_cast<const ComNetwork *>(&driver) != nullptr;
    return dynamic_cast<const ComProcess *>(&driver) != nullptr;
}

std::optional<QString> ComDriverFactory::locate(const DeviceIdentity &device)
{
    return SerialDevices::locate(device);
}
