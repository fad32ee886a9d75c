/*
 * Holds every auto-reply list and moves them to and from one JSON array file in the data directory
 * through DataFile. Loading appends to the lists already held and does not replace them. Saving
 * first tells listeners to take the new lists, then writes them all. Names are checked for
 * uniqueness only by add().
 */
#include "vl_lib/com/autoreply/auto_reply_manager.h"

#include "vl_lib/m_event.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/data_file.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

QString AutoReplyManager::filePath()
{
    return MConfig::instance().dataPath(QStringLiteral("autoReply.jsn"));
}

void AutoReplyManager::doLoad()
{
    doLoad(filePath());
}

void AutoReplyManager::doLoad(const QString &path)
{
    DataFile::load(path, [this](const nlohmann::ordered_json &json) {
        // A null document or an empty array counts as no file and adds nothing.
        if (json.is_null() || (json.is_array() && json.empty())) {
            qCDebug(vlTrace) << "file not exits!!";
            return;
        }
        if (!json.is_array())
            throw VlError(QStringLiteral("autoReply.jsn does not hold an array"));
        // Read every list before taking any, so a refused file adds nothing.
        QList<std::shared_ptr<AutoReplyList>> loaded;
        for (const auto &element : json)
            loaded.append(AutoReplyList::fromJson(element));
        // Loaded lists are appended without checking their names against the lists already held,
        // so duplicate names can come only from here.
        lists.append(loaded);
    });
}

void AutoReplyManager::doSave() const
{
    doSave(filePath());
}

void AutoReplyManager::doSave(const QString &path) const
{
    // The ports answer with copies of the lists: they take the new ones whether or not the
    // file could be written.
    if (MEvent::hasInstance())
        MEvent::instance().eventBusSend(MEventType::update_autoreply);
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto &list : lists)
        json.push_back(list->toJson());
    DataFile::saveJson(path, json);
}

std::optional<QString> AutoReplyManager::add(std::shared_ptr<AutoReplyList> list)
{
    // Names are compared exactly and case-sensitively.
    if (findByName(list->name))
        return QCoreApplication::translate("AutoReplyManager", "名称重复!");
    lists.append(std::move(list));
    return std::nullopt;
}

void AutoReplyManager::delByName(const QString &name)
{
    // Only the first list with that name is removed; any later list with the same name, possible
    // after a load, stays.
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (lists[i]->name == name) {
            lists.removeAt(i);
            return;
        }
    }
}

std::shared_ptr<AutoReplyList> AutoReplyManager::findByName(const QString &name) const
{
    // The held pointer itself is returned, so a change made through it changes the managed list.
    for (const auto &list : lists) {
        if (list->name == name)
            return list;
    }
    return nullptr;
}
