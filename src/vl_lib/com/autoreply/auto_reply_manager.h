#pragma once

#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/single_instance.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// All auto-reply lists, in creation order, stored in "autoReply.jsn". Lists are held by
// shared ownership, so a port entry keeps the list it resolved even after the list is
// deleted here.
class AutoReplyManager : public SingleInstance<AutoReplyManager> {
public:
    AutoReplyManager() = default;

    QList<std::shared_ptr<AutoReplyList>> lists;

    // Reads autoReply.jsn from the data directory and appends its lists. A missing file
    // gives nothing; an unreadable or malformed one is set aside and logged ("MDATA") and
    // adds no list.
    void doLoad();
    void doLoad(const QString &path);
    // Hands all lists to the data-file saver, which replaces the file atomically off this
    // thread and logs a failure ("MDATA").
    void doSave() const;
    void doSave(const QString &path) const;

    // "名称重复!" when a list of that name exists (nothing added); otherwise appends.
    std::optional<QString> add(std::shared_ptr<AutoReplyList> list);
    // Removes the first list with exactly that name, if any.
    void delByName(const QString &name);
    // The first list with exactly that name, or null.
    std::shared_ptr<AutoReplyList> findByName(const QString &name) const;

    static QString filePath();
};
