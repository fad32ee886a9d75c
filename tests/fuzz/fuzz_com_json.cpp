// The port entry reader on any JSON value: refuse with an exception or read an entry
// whose JSON form reads back the same.
#include "fuzz_support.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        const auto com = Com::fromJson(json);
        if (Com::fromJson(com->toJson())->toJson() != com->toJson())
            std::abort();
    } catch (const VlError &) {
    } catch (const nlohmann::json::exception &) {
    }
    return 0;
}
