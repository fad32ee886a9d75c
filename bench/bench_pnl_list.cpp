// Cost of keeping the port list panel up to date under traffic: eight cards, one
// refresh in place (counters and lights changed) against one after the list was reordered
// (the cards move with their entries; layout included, painting left out),
// and a two-second stream of update_list events (8 ports, every port every millisecond)
// showing how many refreshes the coalescing leaves. Prints microseconds per refresh.

#include "bench_support.h"
#include "ui/items/item_com_card.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int ports = 8;

// CPU time of this thread: the machine may be shared, so wall time would mislead.
double cpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void bump(int round)
{
    for (const auto &com : ComManager::instance().coms) {
        com->comState.recvCount += 17;
        com->comState.sendCount += round % 3;
        com->recvActive = round % 7;
        com->sendActive = round % 5;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace*=false"));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    VlApplication app(argc, argv);
    Managers managers;
    for (int i = 0; i < ports; ++i)
        ComManager::instance().addCom(
            std::make_shared<Com>(QStringLiteral("/dev/ttyBench%1").arg(i)));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new PnlList();
    layout->addWidget(panel);
    window.resize(300, 900);
    window.show();
    QCoreApplication::processEvents();

    auto timeRefreshes = [&](bool reorder) {
        std::vector<double> micros;
        for (int round = 0; round < 200; ++round) {
            bump(round);
            if (reorder)
                ComManager::instance().coms.move(0, ports - 1);
            const double start = cpuMicros();
            panel->refresh();
            // The layout pass and deletions that follow, as the event loop would run them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            micros.push_back(cpuMicros() - start);
            // The rest of what the event loop would do before the next round, untimed, so
            // that posted events do not pile up and slow every later post and deletion.
            QCoreApplication::sendPostedEvents();
        }
        return median(micros);
    };
    const double inPlace = timeRefreshes(false);
    const double rebuilt = timeRefreshes(true);
    std::printf("refresh of %d cards, in place: %.1f us CPU (median, layout included)\n", ports,
                inPlace);
    std::printf("refresh of %d cards, reordered: %.1f us CPU (median, layout included)\n", ports,
                rebuilt);
    benchResult("list.refresh", inPlace, "us");
    benchResult("list.reorder", rebuilt, "us");

    // A stream of events as from eight busy ports: every port every millisecond, 2000 times.
    const int ticks = benchQuick() ? 500 : 2000;
    int refreshes = 0;
    int events = 0;
    QObject::connect(panel, &PnlList::refreshed, [&] { ++refreshes; });
    QTimer feed;
    int round = 0;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        bump(++round);
        for (int i = 0; i < ports; ++i) {
            MEvent::instance().eventBusSend(MEventType::update_list);
            ++events;
        }
        if (round == ticks) {
            feed.stop();
            QTimer::singleShot(100, &app, [&] { app.quit(); });
        }
    });
    feed.setTimerType(Qt::PreciseTimer);
    feed.start(1);
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuMicros();
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("stream: %d update_list events in %.1f s -> %d refreshes (%.0f/s), "
                "%.0f ms CPU on the UI thread\n",
                events, seconds, refreshes, refreshes / seconds, (cpuMicros() - cpuStart) / 1000);
    benchResult("list.stream.events", events, "events");
    benchResult("list.stream.refreshes_per_s", refreshes / seconds, "1/s");
    return 0;
}
