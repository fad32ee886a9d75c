// STRConvert: any template with any port name; the first byte splits the input.
#include "fuzz_support.h"
#include "vl_lib/com/m_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = std::min<size_t>(data[0], size - 1);
    const QString pattern = fuzz::text(data + 1, split);
    const QString port = fuzz::text(data + 1 + split, size - 1 - split);
    const QString out = MConfig::STRConvert(pattern, port);
    if (!pattern.contains(u'%') && out != pattern)
        std::abort();
    return 0;
}
