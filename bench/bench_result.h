#pragma once

// Shared by the benches: their key figures as lines "RESULT <key> <value> <unit>" beside the
// human text, which scripts/bench.sh collects into one table; and the quick mode.

#include <QtGlobal>

#include <cstdio>
#include <string>

inline void benchResult(const std::string &key, double value, const char *unit)
{
    std::printf("RESULT %s %.3f %s\n", key.c_str(), value, unit);
    std::fflush(stdout);
}

// VL_BENCH_QUICK=1 (scripts/bench.sh --quick): shorter runs for trying things out.
inline bool benchQuick()
{
    return qEnvironmentVariableIntValue("VL_BENCH_QUICK") > 0;
}
