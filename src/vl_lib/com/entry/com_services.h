#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AutoReplyList;

// What a port entry needs from outside itself, handed in by whoever makes the entry (the
// port list hands on its own, which start-up wires to the auto-reply lists and the
// settings). An entry without them finds no auto-reply list and writes no script log.
struct ComServices {
    // The first auto-reply list with exactly that name, or null.
    std::function<std::shared_ptr<AutoReplyList>(const QString &name)> findAutoReplyList;
    // The script-log file-name template of the settings as they are now; none when there is
    // none. Asked on the window's thread; the port's thread expands it and makes the file
    // ready at the first script-log line of each run.
    std::function<std::optional<QString>()> scriptLogTemplate;
};
