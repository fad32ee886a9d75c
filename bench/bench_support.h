#pragma once

// Shared by the benches: their key figures as lines "RESULT <key> <value> <unit>" beside the
// human text, which scripts/bench.sh collects into one table; the quick mode; resident memory.

#include <QFile>
#include <QString>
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

// VmRSS of a process ("self" or a pid) in kB, -1 when it cannot be read.
inline long benchRssKb(const QString &process = QStringLiteral("self"))
{
    QFile f(QStringLiteral("/proc/%1/status").arg(process));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
