// A runaway script under traffic: a device sends a frame every 200 ms to a port whose
// auto-reply list holds a script that never returns, for 40 s (15 s with VL_BENCH_QUICK), its
// terminal tab shown. Each run is stopped at the time limit; after two stops in a row the
// rule is paused for 10 s, then tried again. Prints how fast the window answers key presses:
// overall, and the share answered within 100 ms; how many runs were stopped.

#include "bench_support.h"
#include "bench_typist.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_right.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/mlog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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
    if (!ports.create(1, &error)) {
        std::printf("virtual ports: %s\n", qPrintable(error));
        return 1;
    }

    const QString script = dir.filePath(QStringLiteral("spin.js"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("function parse(frame) { for (;;) {} }\n") < 0)
        return 1;
    file.close();
    AutoReply::Fields fields;
    fields.matchType = AutoReply::MatchType::Script;
    fields.sendScriptFile = script;
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("spin"),
                                                QList{std::make_shared<AutoReply>(fields)});
    AutoReplyManager::instance().lists = {list};
    auto com = std::make_shared<Com>(VirtualPorts::portName(0),
                                     ComOptions{.gapTime = 20,
                                                .autoReplyEnable = true,
                                                .autoReplyName = QStringLiteral("spin")},
                                     ComManager::instance().services());
    com->comState.shown = true;
    ComManager::instance().coms = {com};
    if (!com->doConnect()) {
        std::printf("connect failed\n");
        return 1;
    }
    int stops = 0;
    QObject::connect(&MLog::instance(), &MLog::logged, [&stops](const QString &line) {
        if (line.contains(QStringLiteral("stopped after")))
            ++stops;
    });
    QWidget window;
    window.resize(1000, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *right = new PnlRight();
    layout->addWidget(right);
    window.show();
    runFor(300);
    PnlCom *panel = right->showComs().value(0).panel;
    if (!panel) {
        std::printf("no tab\n");
        return 1;
    }

    const int seconds = benchQuick() ? 15 : 40;
    std::atomic<bool> stop = false;
    std::thread device([&] {
        while (!stop) {
            ports.writePeer(0, "frame");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    BenchTypist typist(panel->sendSide()->sendBox());
    runFor(seconds * 1000);
    typist.stop();
    stop = true;
    device.join();

    const QList<double> &latency = typist.latency();
    const auto late = std::count_if(latency.begin(), latency.end(), [](double ms) { return ms > 100; });
    const double within = latency.isEmpty() ? 0 : 100.0 * double(latency.size() - late) / double(latency.size());
    std::printf("endless script, a frame every 200 ms, %d s: %lld frames, %d runs stopped\n",
                seconds, static_cast<long long>(com->comState.recvCount / 5), stops);
    std::printf("  input latency ms: median %.2f p90 %.2f p99 %.2f max %.2f (%lld key presses, "
                "%.1f %% within 100 ms)\n",
                BenchTypist::percentile(latency, 0.5), BenchTypist::percentile(latency, 0.9),
                BenchTypist::percentile(latency, 0.99), BenchTypist::percentile(latency, 1.0),
                static_cast<long long>(latency.size()), within);
    benchResult("runaway.seconds", seconds, "s");
    benchResult("runaway.stops", stops, "runs");
    benchResult("runaway.input_median", BenchTypist::percentile(latency, 0.5), "ms");
    benchResult("runaway.input_p90", BenchTypist::percentile(latency, 0.9), "ms");
    benchResult("runaway.input_p99", BenchTypist::percentile(latency, 0.99), "ms");
    benchResult("runaway.input_max", BenchTypist::percentile(latency, 1.0), "ms");
    benchResult("runaway.within_100ms", within, "%");
    com->doDisconnect();
    ComManager::instance().coms.clear();
    return 0;
}
