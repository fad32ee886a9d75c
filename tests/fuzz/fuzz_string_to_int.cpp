// stringToInt: never fails; digits it accepts read back through QString::number.
#include "fuzz_support.h"
#include "vl_lib/eutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzz::text(data, size);
    const qint64 value = EUtil::stringToInt(input);
    if (value != 0 && EUtil::stringToInt(QString::number(value)) != value)
        std::abort();
    EUtil::trimSplit(input, QStringLiteral(","));
    return 0;
}
