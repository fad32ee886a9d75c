#pragma once

#include <QString>

#include <functional>
#include <memory>

class AutoReplyList;

// What a port entry needs from outside itself, handed in by whoever makes the entry (the
// port list hands on its own, which start-up wires to the auto-reply lists and the
// settings). An entry without them finds no auto-reply list and writes no script log.
struct ComServices {
    // The first auto-reply list with exactly that name, or null.
    std::function<std::shared_ptr<AutoReplyList>(const QString &name)> findAutoReplyList;
    // The script-log file of a port, made ready (created or emptied); "" for none.
    std::function<QString(const QString &portName)> scriptLogPath;
};
