#pragma once

#include "vl_lib/com/quick_cmd.h"
#include "vl_lib/single_instance.h"

#include <QList>
#include <QString>

#include <memory>

// The quick-send slots shared by all terminal panels, stored in "quckCmd.jsn". Slots are
// held by shared pointer so that a panel may keep the slot it shows while the list is
// read; no operation adds or removes slots after loading.
class QuickCmdManager : public SingleInstance<QuickCmdManager> {
public:
    static constexpr int kMinSlots = 10;

    QuickCmdManager() = default;

    QList<std::shared_ptr<QuickCmd>> cmds;

    // Appends the commands of quckCmd.jsn, then empty slots up to kMinSlots. A missing,
    // empty or null file gives only empty slots; an unreadable or malformed one is set
    // aside and logged ("MDATA") and gives only empty slots too.
    void doLoad();
    void doLoad(const QString &path);
    // Hands all slots to the data-file saver, which replaces the file atomically off this
    // thread and logs a failure ("MDATA").
    void doSave() const;
    void doSave(const QString &path) const;

    static QString filePath();
};
