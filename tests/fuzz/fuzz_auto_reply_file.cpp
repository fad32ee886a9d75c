// autoReply.jsn: any content loads or is set aside; what loads saves and loads again
// to the same lists.
#include "fuzz_support.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::dataFile(QStringLiteral("autoReply.jsn"), data, size);
    AutoReplyManager manager;
    manager.doLoad(path);
    if (!manager.lists.isEmpty()) {
        manager.doSave(path);
        DataFileSaver::instance().flush();
        AutoReplyManager again;
        again.doLoad(path);
        if (again.lists.size() != manager.lists.size())
            std::abort();
    }
    fuzz::dropSetAside();
    return 0;
}
