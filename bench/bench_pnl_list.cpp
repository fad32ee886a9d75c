// Cost of keeping the port list panel up to date under traffic: eight cards, one
// refresh in place (counters and lights changed) against one full rebuild of the cards,
// and a two-second stream of update_list events (8 ports, every port every millisecond)
// showing how many refreshes the coalescing leaves. Prints microseconds per refresh.

#include "ui/items/item_com_card.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/m_event.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int ports = 8;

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
    VlApplication app(argc, argv);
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
        for (int round = 0; round < 400; ++round) {
            bump(round);
            if (reorder)
                ComManager::instance().coms.move(0, ports - 1);
            QElapsedTimer timer;
            timer.start();
            panel->refresh();
            // Layout and paint of the changed cards, as the event loop would do them.
            window.repaint();
            micros.push_back(timer.nsecsElapsed() / 1000.0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return median(micros);
    };
    const double inPlace = timeRefreshes(false);
    const double rebuilt = timeRefreshes(true);
    std::printf("refresh of %d cards, in place: %.1f us (median, with repaint)\n", ports, inPlace);
    std::printf("rebuild of %d cards:           %.1f us (median, with repaint)\n", ports, rebuilt);

    // A stream of events as from eight busy ports.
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
    });
    feed.start(1);
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(2000, &app, [&] { app.quit(); });
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("stream: %d update_list events in %.1f s (%.0f/s) -> %d refreshes (%.0f/s)\n",
                events, seconds, events / seconds, refreshes, refreshes / seconds);
    return 0;
}
