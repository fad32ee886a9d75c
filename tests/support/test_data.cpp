#include "support/test_data.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"

#include <QDir>

bool TestData::useDataDir(const QString &dir)
{
    if (!QDir(dir).mkpath(QStringLiteral("mdata")))
        return false;
    MConfig::instance().workPath = dir;
    return true;
}

void TestData::emptyQuickSlots()
{
    QuickCmdManager::instance().cmds.clear();
    for (int i = 0; i < QuickCmdManager::kMinSlots; ++i)
        QuickCmdManager::instance().cmds.append(std::make_shared<QuickCmd>());
}
