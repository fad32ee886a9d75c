// hexStr2Hex: never fails, every value in 0..255, and its hex text reads back the same.
#include "fuzz_support.h"
#include "vl_lib/eutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<int> values = EUtil::hexStr2Hex(fuzz::text(data, size));
    for (int v : values) {
        if (v < 0 || v > 255)
            std::abort();
    }
    if (EUtil::hexStr2Hex(EUtil::toHexString(values)) != values)
        std::abort();
    EUtil::hexStr2String(fuzz::text(data, size));
    return 0;
}
