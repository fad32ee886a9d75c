// quckCmd.jsn: any content gives at least ten slots.
#include "fuzz_support.h"
#include "vl_lib/com/quick_cmd_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::dataFile(QStringLiteral("quckCmd.jsn"), data, size);
    QuickCmdManager manager;
    manager.doLoad(path);
    if (manager.cmds.size() < QuickCmdManager::kMinSlots)
        std::abort();
    for (const auto &cmd : manager.cmds)
        cmd->getActSend();
    fuzz::dropSetAside();
    return 0;
}
