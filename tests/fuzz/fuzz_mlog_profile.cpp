// The diagnostic profile parser: any text, and the fields stay in their ranges.
#include "fuzz_support.h"
#include "vl_lib/mlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MLog log; // a fresh log for each input; it never sends while fuzzing
    log.applyProfile(fuzz::text(data, size));
    log.udpDebugEnable = false;
    if (log.udpLogPort < 0 || log.udpLogPort > 65535)
        std::abort();
    return 0;
}
