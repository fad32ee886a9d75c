#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"

#include <optional>
#include <type_traits>

// Runs fn with an entry's driver on the entry's port thread, where the driver lives, and
// gives back what fn returns (tests look at the driver of an open port this way).
template <typename Fn>
auto onDriver(Com &com, Fn fn)
{
    using Result = std::invoke_result_t<Fn, ComDriver &>;
    std::optional<Result> result;
    com.inPort([&](PortWork &work) { result.emplace(fn(*work.driver())); });
    return std::move(*result);
}
