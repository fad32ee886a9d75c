#pragma once

#include <QString>

#include <memory>

class ComDriver;

// Picks the kind of driver a port name needs: a network port (ComNetwork) for a name that
// starts with "rfc2217://" or "tcp://", a serial port (ComProcess) for any other.
class ComDriverFactory {
public:
    ComDriverFactory() = delete;

    // A new, closed driver for the port.
    static std::unique_ptr<ComDriver> create(const QString &comId);
    // Whether driver is of the kind the port name needs.
    static bool suits(const ComDriver &driver, const QString &comId);
};
