#pragma once

// Shared by the benches: their key figures as lines "RESULT <key> <value> <unit>" beside the
// human text, which scripts/bench.sh collects into one table; the quick mode; resident memory;
// CPU time; waiting on the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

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

// CPU seconds of the whole process, and of the calling thread.
inline double benchProcessCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

inline double benchThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds (user + system) of another process, -1 when it cannot be read.
inline double benchCpuOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop until done() or the deadline; a periodic timer wakes it to look at
// done(), so waiting costs no CPU.
template <typename Fn> bool benchRunUntil(Fn done, int timeoutMs)
{
    QTimer wake;
    wake.start(20);
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
