#pragma once

#include "vl_lib/com/entry/com_options.h"

#include <QString>

#include <optional>

// What the window hands an entry's port work of the entry's settings.
struct PortSettings {
    ComOptions options;
    // Whether the entry writes a script log (an entry made without services writes none),
    // and the script-log file-name template of the settings (none when there is none).
    bool scriptLog = false;
    std::optional<QString> scriptLogTemplate;

    bool operator==(const PortSettings &) const = default;
};

// The state of an entry's port as its work last knew it.
enum class PortState { Closed, Connecting, Open, Waiting };
