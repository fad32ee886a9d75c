// config.jsn: any content; start-up goes on with a template either way.
#include "fuzz_support.h"
#include "vl_lib/com/m_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::dataFile(QStringLiteral("config.jsn"), data, size);
    MConfig config;
    config.doInit(fuzz::workDir());
    if (!config.fileLog || !config.fileJsLog)
        std::abort();
    fuzz::dropSetAside();
    return 0;
}
