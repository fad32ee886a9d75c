// The diagnostic profile parser: any text. The address, when it reads as one, reads back the
// same from its dotted form.
#include "fuzz_support.h"
#include "vl_lib/mlog.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MLog log; // a fresh log for each input; it never sends while fuzzing
    log.applyProfile(fuzz::text(data, size));
    log.udpDebugEnable = false;
    if (log.udpLogIp) {
        const std::optional<quint32> address = MLog::parseIpv4(*log.udpLogIp);
        if (address && MLog::parseIpv4(QHostAddress(*address).toString()) != address)
            std::abort();
    }
    return 0;
}
