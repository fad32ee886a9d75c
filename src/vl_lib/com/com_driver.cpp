#include "vl_lib/com/com_driver.h"

ComDriver::ComDriver()
{
    m_framer.onFrame = [this](const QByteArray &frame) {
        if (onFrame)
            onFrame(frame);
    };
}

ComDriver::~ComDriver() = default;
