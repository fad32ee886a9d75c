#pragma once

#include "vl_lib/com/driver/com_driver.h"

#include <optional>

// The control and status lines of an entry's port as its thread last knew them.
struct LineState {
    // The port is open: its lines are polled.
    bool open = false;
    // The link can set DTR, RTS and a break (a serial port, an RFC 2217 server).
    bool canControl = false;
    // DTR and RTS as last set (the settings' levels at connect).
    bool dtr = true;
    bool rts = true;
    // As last read; nothing while closed, or where the link has no such thing.
    std::optional<ComDriver::ModemInputs> inputs;
    std::optional<ComDriver::LineErrorCounts> errors;

    bool operator==(const LineState &) const = default;
};
