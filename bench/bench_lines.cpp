// Port lines: the idle CPU of the program with 8 open ports whose modem lines are polled, and
// the time from a device coming back to its port being open again.
//
//   bench_lines [idle] [reconnect]    (both without arguments)
//
// idle: the whole window (offscreen) with 8 port entries on virtual ports, their cards and
// their terminal tabs (with the line lights) shown; the process's CPU time is measured over a
// quiet stretch with the 8 ports closed, then open, then open with their lines no longer
// polled (the difference is the polling's share). Nothing is sent or received meanwhile.
//
// reconnect: a USB adapter (virtual, with a serial number) is unplugged while open and plugged
// in again, alternately under the same and under another name, at a random moment of the
// watch's period; the time from the plug to the entry's port being open again is taken.
//
// VL_BENCH_QUICK=1 shortens both parts; VL_BENCH_SECONDS sets the idle stretches' length.

#include "bench_support.h"
#include "ui/items/item_line_bar.h"
#include "ui/items/item_line_pill.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_right.h"
#include "ui/show_com.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/com/driver/serial/reconnect_watch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kIdlePorts = 8;
// The adapter of the reconnect part: port kAdapter, coming back as kAdapter + 1 every other
// time.
constexpr int kAdapter = kIdlePorts;

double processCpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for ms milliseconds (waiting, not spinning).
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() or the deadline.
template <typename Fn> bool runUntil(Fn done, int timeoutMs)
{
    QTimer wake;
    wake.start(5);
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1) + 0.5)];
}

int idleSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VL_BENCH_SECONDS");
    return seconds > 0 ? seconds : (benchQuick() ? 4 : 20);
}

// Percent of a core the process uses over seconds of quiet.
double idleCpuPercent(int seconds)
{
    const double cpu0 = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    return 100 * (processCpuSeconds() - cpu0) / (double(clock.nsecsElapsed()) / 1e9);
}

void idle(VirtualPorts &ports)
{
    for (int i = 0; i < kIdlePorts; ++i)
        ports.setModemInputs(i, TIOCM_CTS | TIOCM_DSR | TIOCM_CD);
    for (int i = 0; i < kIdlePorts; ++i)
        ComManager::instance().addCom(std::make_shared<Com>(
            VirtualPorts::portName(i), ComOptions{}, ComManager::instance().services()));
    ComManager::instance().startTimer();
    MyApp window;
    window.showAndFocus();
    PnlList *list = window.home()->listPane();
    const auto entries = ComManager::instance().coms;
    for (const auto &com : entries)
        list->doTap(com);
    runFor(1000);
    const int seconds = idleSeconds();
    const double closed = idleCpuPercent(seconds);

    for (const auto &com : entries)
        list->doConnect(com);
    runFor(1000);
    const bool allOpen = std::all_of(entries.begin(), entries.end(),
                                     [](const auto &com) { return com->isConnected(); });
    // The lights follow the lines: the first tab's CTS light is lit.
    auto *right = qobject_cast<PnlRight *>(window.home()->rightPane());
    const bool lit = !right->showComs().isEmpty() &&
                     right->showComs().first().panel->lineBar()->inputLight(0)->isLit();
    const double open = idleCpuPercent(seconds);
    // The same open ports with their lines no longer read: the difference is the polling's
    // own share.
    for (const auto &com : entries)
        com->inPort([](PortWork &work) { work.lines().closed(); });
    const bool stillOpen = std::all_of(entries.begin(), entries.end(),
                                       [](const auto &com) { return com->isConnected(); });
    const double unpolled = idleCpuPercent(seconds);
    std::printf("idle, %d port entries with their tabs shown, %d s each:\n", kIdlePorts, seconds);
    std::printf("  closed: %.3f %% of a core\n", closed);
    std::printf("  open, lines polled every %d ms: %.3f %% of a core (%s, lights %s)\n",
                ComLines::kPollMs, open, allOpen ? "all open" : "NOT ALL OPEN",
                lit ? "lit" : "NOT LIT");
    std::printf("  open, lines not polled: %.3f %% of a core (%s); polling's share %.3f %%\n",
                unpolled, stillOpen ? "all open" : "NOT ALL OPEN", open - unpolled);
    benchResult("lines.idle.cpu_closed", closed, "%");
    benchResult("lines.idle.cpu_open", open, "%");
    benchResult("lines.idle.cpu_unpolled", unpolled, "%");
    benchResult("lines.idle.cpu_polling", open - unpolled, "%");
    for (const auto &com : entries)
        com->doDisconnect();
    ComManager::instance().coms.clear();
}

void reconnect(VirtualPorts &ports)
{
    const int rounds = benchQuick() ? 6 : 30;
    QString error;
    for (int i : {kAdapter, kAdapter + 1}) {
        if (!ports.setUsbDevice(i, VirtualPorts::UsbDevice(), &error)) {
            std::printf("virtual ports: %s\n", qPrintable(error));
            return;
        }
    }
    ports.closePeer(kAdapter + 1);
    Com com(VirtualPorts::portName(kAdapter));
    if (!com.doConnect()) {
        std::printf("cannot open %s\n", qPrintable(VirtualPorts::portName(kAdapter)));
        return;
    }
    // The moment the entry has its port open again, taken where it happens.
    QElapsedTimer clock;
    clock.start();
    qint64 openedAt = -1;
    QObject::connect(&com.lines(), &ComLines::changed, &com.lines(), [&] {
        if (openedAt < 0 && com.isConnected())
            openedAt = clock.nsecsElapsed();
    });
    std::mt19937 random(15);
    std::uniform_int_distribution<int> phase(0, ReconnectWatch::kLookMs + 100);
    std::vector<double> sameName;
    std::vector<double> newName;
    int at = kAdapter;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const int back = round % 2 == 0 ? at : (at == kAdapter ? kAdapter + 1 : kAdapter);
        ports.closePeer(at);
        if (!runUntil([&] { return com.isWaitingForDevice(); }, 3000)) {
            ++failed;
            break;
        }
        runFor(phase(random));
        openedAt = -1;
        const qint64 plugged = clock.nsecsElapsed();
        if (!ports.replug(back, &error)) {
            std::printf("replug: %s\n", qPrintable(error));
            ++failed;
            break;
        }
        if (!runUntil([&] { return openedAt >= 0; }, 5000)) {
            ++failed;
            break;
        }
        (back == at ? sameName : newName).push_back(double(openedAt - plugged) / 1e6);
        at = back;
    }
    com.doDisconnect();
    std::vector<double> all = sameName;
    all.insert(all.end(), newName.begin(), newName.end());
    std::printf("reconnect after a replug (watch looks every %d ms), %zu rounds%s:\n",
                ReconnectWatch::kLookMs, all.size(), failed ? ", SOME FAILED" : "");
    std::printf("  same name: median %.0f ms, max %.0f ms\n", percentile(sameName, 0.5),
                percentile(sameName, 1.0));
    std::printf("  new name:  median %.0f ms, max %.0f ms\n", percentile(newName, 0.5),
                percentile(newName, 1.0));
    std::printf("  all:       median %.0f ms, p90 %.0f ms, max %.0f ms\n", percentile(all, 0.5),
                percentile(all, 0.9), percentile(all, 1.0));
    benchResult("lines.reconnect.median", percentile(all, 0.5), "ms");
    benchResult("lines.reconnect.p90", percentile(all, 0.9), "ms");
    benchResult("lines.reconnect.max", percentile(all, 1.0), "ms");
    benchResult("lines.reconnect.failed", failed, "runs");
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    if (!VirtualPorts::enterPrivateNamespace(&error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));
    VlApplication app(argc, argv);
    Managers managers;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("mdata"));
    MConfig::instance().workPath = dir.path();
    for (int i = 0; i < QuickCmdManager::kMinSlots; ++i)
        QuickCmdManager::instance().cmds.append(std::make_shared<QuickCmd>());
    VirtualPorts ports;
    if (!ports.create(kIdlePorts + 2, &error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    if (all || args.contains(QStringLiteral("idle")))
        idle(ports);
    if (all || args.contains(QStringLiteral("reconnect")))
        reconnect(ports);
    return 0;
}
