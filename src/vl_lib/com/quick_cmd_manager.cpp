#include "vl_lib/com/quick_cmd_manager.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/data_file.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

QString QuickCmdManager::filePath()
{
    return MConfig::instance().dataPath(QStringLiteral("quckCmd.jsn"));
}

void QuickCmdManager::doLoad()
{
    doLoad(filePath());
}

void QuickCmdManager::doLoad(const QString &path)
{
    qsizetype taken = 0;
    DataFile::load(path, [&](const nlohmann::ordered_json &json) {
        if (json.is_null())
            return;
        if (!json.is_array())
            throw VlError(QStringLiteral("quckCmd.jsn does not hold an array"));
        // Read every command before taking any, so a refused file adds nothing.
        QList<std::shared_ptr<QuickCmd>> loaded;
        for (const auto &element : json)
            loaded.append(std::make_shared<QuickCmd>(QuickCmd::fromJson(element)));
        cmds.append(loaded);
        taken = loaded.size();
    });
    for (; taken < kMinSlots; ++taken)
        cmds.append(std::make_shared<QuickCmd>());
}

void QuickCmdManager::doSave() const
{
    doSave(filePath());
}

void QuickCmdManager::doSave(const QString &path) const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto &cmd : cmds)
        json.push_back(cmd->toJson());
    DataFile::saveJson(path, json);
}
