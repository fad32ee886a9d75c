// Start-up of the real program: the time from starting build/varnaline until its main window
// is mapped and painted on a private Xvfb, over several runs (median, min, max), and the
// resident memory of the idle program after start, with a fresh data folder and with one
// holding eight port entries.
//
// The measurement is external: this bench is an X client of its own (xcb). It follows the
// top-level windows made on the root window and watches each with the DAMAGE extension from
// its creation on, so "painted" is the moment the server has seen drawing that covers the
// whole main window. The clock starts just before the program's process is forked.
//
//   bench_startup [--runs N] [--settle MS] [program]
//
// The program defaults to ../varnaline beside this bench's folder. Needs Xvfb.

#include "bench_support.h"
#include "bench_x11.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/data_file_saver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using benchx::Clock;
using benchx::ExecArgs;
using benchx::msBetween;

struct Run {
    double mappedMs = 0;
    double paintedMs = 0;
    long rssKb = -1;
    double idleCpuPercent = 0;
};

// Starts the program in workDir and waits for its main window to be painted; then lets it
// idle for settleMs, reads its resident memory and ends it.
std::optional<Run> runOnce(benchx::XWatch &watch, ExecArgs &program, ExecArgs &env,
                           const QString &workDir, int settleMs)
{
    watch.runUntil(Clock::now() + std::chrono::milliseconds(100));
    const Clock::time_point start = Clock::now();
    const pid_t pid =
        benchx::startChild(program, env, workDir, workDir + QStringLiteral("/program.log"));
    if (pid < 0)
        return std::nullopt;
    watch.expect(pid);
    Run result;
    const bool painted = watch.waitPainted(60000);
    if (painted) {
        result.mappedMs = msBetween(start, *watch.mapped);
        result.paintedMs = msBetween(start, *watch.painted);
        // Idle CPU over the second half of the settling time, when start-up work is over.
        const Clock::time_point half = Clock::now() + std::chrono::milliseconds(settleMs / 2);
        const Clock::time_point settled = Clock::now() + std::chrono::milliseconds(settleMs);
        watch.runUntil(half);
        const double cpu0 = benchx::cpuMs(pid);
        watch.runUntil(settled);
        result.idleCpuPercent = 100 * (benchx::cpuMs(pid) - cpu0) / msBetween(half, Clock::now());
        result.rssKb = benchRssKb(QString::number(pid));
    } else {
        std::fprintf(stderr, "startup: no painted window (see %s/program.log)\n",
                     qPrintable(workDir));
    }
    benchx::stopChild(pid);
    if (!painted)
        return std::nullopt;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Writes comList.jsn with n port entries /dev/ttyV0 .. into workDir/mdata, as the program
// saves them.
bool writePortEntries(const QString &workDir, int n)
{
    if (!QDir(workDir).mkpath(QStringLiteral("mdata")))
        return false;
    MConfig::instance().workPath = workDir;
    ComManager manager;
    for (int i = 0; i < n; ++i)
        manager.addCom(std::make_shared<Com>(QStringLiteral("/dev/ttyV%1").arg(i)));
    manager.doSave();
    // Written before the program reads it; a failed save is logged by the saver.
    DataFileSaver::instance().flush();
    const QString path = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "startup: %s was not written\n", qPrintable(path));
        return false;
    }
    return true;
}

void measureCase(benchx::XWatch &watcher, ExecArgs &program, ExecArgs &env, const QString &dir,
                 const char *key, const char *label, int runs, int settleMs)
{
    std::vector<double> mapped, painted, rss, idleCpu;
    // The first start fills the data folder and the caches; it is not counted.
    for (int i = 0; i <= runs; ++i) {
        const std::optional<Run> run = runOnce(watcher, program, env, dir, settleMs);
        if (!run)
            continue;
        if (i == 0)
            continue;
        mapped.push_back(run->mappedMs);
        painted.push_back(run->paintedMs);
        rss.push_back(double(run->rssKb));
        idleCpu.push_back(run->idleCpuPercent);
    }
    if (painted.empty()) {
        std::printf("%s: no run showed the window\n", label);
        return;
    }
    std::printf("%s, %zu runs:\n", label, painted.size());
    std::printf("  start to window mapped: median %.0f ms\n", median(mapped));
    std::printf("  start to window painted: median %.0f ms (min %.0f, max %.0f)\n", median(painted),
                *std::min_element(painted.begin(), painted.end()),
                *std::max_element(painted.begin(), painted.end()));
    std::printf("  resident memory %d ms after the window: median %.0f kB\n", settleMs,
                median(rss));
    std::printf("  CPU while idle: median %.2f %% of a core\n", median(idleCpu));
    const std::string k(key);
    benchResult("startup." + k + ".mapped", median(mapped), "ms");
    benchResult("startup." + k + ".shown", median(painted), "ms");
    benchResult("startup." + k + ".shown_min", *std::min_element(painted.begin(), painted.end()),
                "ms");
    benchResult("startup." + k + ".shown_max", *std::max_element(painted.begin(), painted.end()),
                "ms");
    benchResult("startup." + k + ".runs", double(painted.size()), "runs");
    benchResult("rss." + k, median(rss), "kB");
    benchResult("startup." + k + ".idle_cpu", median(idleCpu), "%");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Managers managers;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const bool quick = benchQuick();
    int runs = quick ? 3 : 7;
    int settleMs = quick ? 1000 : 2000;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../varnaline");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--settle") && i + 1 < args.size())
            settleMs = std::max(0, args[++i].toInt());
        else
            program = args[i];
    }
    program = QFileInfo(program).absoluteFilePath();
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "startup: %s is not an executable\n", qPrintable(program));
        return 1;
    }

    benchx::Xvfb xvfb;
    const std::optional<std::string> display = xvfb.start();
    if (!display) {
        std::fprintf(stderr, "startup: Xvfb did not start\n");
        return 1;
    }
    benchx::XWatch watcher;
    if (!watcher.connect(*display)) {
        std::fprintf(stderr, "startup: cannot watch display %s\n", display->c_str());
        return 1;
    }

    QTemporaryDir home;
    QTemporaryDir fresh;
    QTemporaryDir withPorts;
    if (!home.isValid() || !fresh.isValid() || !withPorts.isValid() ||
        !writePortEntries(withPorts.path(), 8))
        return 1;
    // The program keeps its diagnostic profile under the home folder.
    const std::vector<std::string> envItems = benchx::environmentWith(
        {"DISPLAY=" + *display, "QT_QPA_PLATFORM=xcb", "HOME=" + home.path().toStdString()});
    ExecArgs env(envItems);
    ExecArgs exec({QFile::encodeName(program).toStdString()});

    std::printf("program %s on Xvfb %s\n", qPrintable(program), display->c_str());
    measureCase(watcher, exec, env, fresh.path(), "idle", "empty data folder", runs, settleMs);
    measureCase(watcher, exec, env, withPorts.path(), "idle8", "8 port entries", runs, settleMs);
    return 0;
}
