// The rule and list readers on any JSON value: refuse with an exception or read a value
// whose JSON form reads back the same.
#include "fuzz_support.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        const auto rule = AutoReply::fromJson(json);
        if (AutoReply::fromJson(rule->toJson())->toJson() != rule->toJson())
            std::abort();
    } catch (const VlError &) {
    } catch (const nlohmann::json::exception &) {
    }
    try {
        const auto list = AutoReplyList::fromJson(json);
        if (AutoReplyList::fromJson(list->toJson())->toJson() != list->toJson())
            std::abort();
    } catch (const VlError &) {
    } catch (const nlohmann::json::exception &) {
    }
    return 0;
}
