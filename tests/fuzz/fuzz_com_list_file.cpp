// comList.jsn: any content loads or is set aside; what loads saves and loads again to
// the same entries.
#include "fuzz_support.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool configured = [] {
        fuzz::makeManagers();
        MConfig::instance().doInit(fuzz::workDir());
        return true;
    }();
    (void)configured;
    fuzz::dataFile(QStringLiteral("comList.jsn"), data, size);
    ComManager manager;
    manager.doLoad();
    if (!manager.coms.isEmpty()) {
        manager.doSave();
        DataFileSaver::instance().flush();
        ComManager again;
        again.doLoad();
        if (again.coms.size() != manager.coms.size())
            std::abort();
        for (qsizetype i = 0; i < again.coms.size(); ++i) {
            if (again.coms[i]->toJson() != manager.coms[i]->toJson())
                std::abort();
        }
    }
    fuzz::dropSetAside();
    return 0;
}
