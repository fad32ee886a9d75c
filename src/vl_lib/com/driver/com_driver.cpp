#include "vl_lib/com/driver/com_driver.h"

ComDriver::ComDriver()
{
    m_framer.onFrame = [this](const QByteArray &frame) {
        if (onFrame)
            onFrame(frame);
    };
}

ComDriver::~ComDriver() = default;

void ComDriver::doConnectAsync(const LineSettings &line, int gapTime, ConnectDone done)
{
    const ConnectResult result = doConnect(line, gapTime);
    if (done)
        done(result);
}

bool ComDriver::isConnecting() const
{
    return false;
}

bool ComDriver::canControlLines() const
{
    return false;
}

bool ComDriver::setDtr(bool)
{
    return false;
}

bool ComDriver::setRts(bool)
{
    return false;
}

bool ComDriver::sendBreak(int)
{
    return false;
}

std::optional<ComDriver::ModemInputs> ComDriver::modemInputs()
{
    return std::nullopt;
}

std::optional<ComDriver::LineErrorCounts> ComDriver::lineErrors()
{
    return std::nullopt;
}

std::optional<DeviceIdentity> ComDriver::deviceIdentity() const
{
    return std::nullopt;
}
