#pragma once

#include <QString>

#include <memory>

class ComDriver;

// Picks the kind of driver a port name needs. Every name is a serial port for now
// (ComProcess); another kind of link is added here, beside it.
class ComDriverFactory {
public:
    ComDriverFactory() = delete;

    // A new, closed driver for the port.
    static std::unique_ptr<ComDriver> create(const QString &comId);
    // Whether driver is of the kind the port name needs.
    static bool suits(const ComDriver &driver, const QString &comId);
};
