// Receive view figures: the cost of one view update (taking the new text into the view,
// then painting it) with a full receive text (524,288 characters) while a frame arrives
// every 10 ms, for a text stream with line breaks and an unbroken hex stream, each without
// and with an active search; and how fast the window answers input during a 50 MB flood
// into an open port whose tab is shown (virtual ports).
//
// Every event the UI thread handles is timed in the application's notify(); an update is
// the coalescing timer's run plus the window repaint that follows it. Input latency: a
// separate thread posts a key press to the send box every 20 ms, stamped when posted; the
// box notes when it gets it.

#include "bench_support.h"
#include "ui/items/item_recv_view.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_right.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of the calling thread: unlike wall time it leaves out the time the thread
// waited for a core on a busy machine.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times every top-level event; the bench reads what it needs.
class TimedApp : public VlApplication {
public:
    using VlApplication::VlApplication;

    const QObject *flushTimer = nullptr;
    QList<double> flushMs;
    QList<double> paintMs;
    QList<double> flushCpuMs;
    QList<double> paintCpuMs;
    double longest = 0;
    double longestCpu = 0;

    void clear()
    {
        flushMs.clear();
        paintMs.clear();
        flushCpuMs.clear();
        paintCpuMs.clear();
        longest = longestCpu = 0;
    }
    bool recording = false;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || !recording)
            return VlApplication::notify(receiver, event);
        ++m_depth;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        const bool result = VlApplication::notify(receiver, event);
        const double ms = msSince(start);
        const double cpu = threadCpuMs() - cpuStart;
        --m_depth;
        longest = std::max(longest, ms);
        longestCpu = std::max(longestCpu, cpu);
        if (receiver == flushTimer && event->type() == QEvent::Timer) {
            flushMs.append(ms);
            flushCpuMs.append(cpu);
        } else if (event->type() == QEvent::UpdateRequest && !flushMs.isEmpty() &&
                   paintMs.size() < flushMs.size()) {
            paintMs.append(ms);
            paintCpuMs.append(cpu);
        }
        return result;
    }

private:
    int m_depth = 0;
};

TimedApp *timedApp()
{
    return static_cast<TimedApp *>(QCoreApplication::instance());
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype i = std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values.at(i);
}

void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

QByteArray textFrame(int n)
{
    return QStringLiteral("[12:00:%1.000] temp=23.5 hum=40 volt=3.30 seq=%2\r\n")
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(n)
        .toLatin1();
}

QByteArray binaryFrame(int n)
{
    QByteArray bytes(64, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37 + n * 11) & 0xff);
    return bytes;
}

void updateCost(const char *name, const std::string &key, bool hex, const QString &search)
{
    TimedApp *app = timedApp();
    auto com = std::make_shared<Com>(QStringLiteral("/dev/ttyBench"));
    com->options.recvHex = hex;
    int n = 0;
    auto frame = [&] { return hex ? binaryFrame(n++) : textFrame(n++); };
    while (com->recvText().size() < Com::kMaxRecvText)
        com->addRecved(com->showRecv(frame(), QStringLiteral("RECV")));

    QWidget window;
    window.resize(1000, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new PnlCom(com);
    layout->addWidget(panel);
    window.show();
    runFor(200);
    if (!search.isEmpty())
        panel->recvController().setSearchStr(search);
    runFor(100);

    app->flushTimer = panel->flushTimer();
    app->clear();
    app->recording = true;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] { com->didRecved(frame()); });
    frames.start(10);
    runFor(benchQuick() ? 1500 : 4000);
    frames.stop();
    app->recording = false;

    QList<double> total;
    QList<double> totalCpu;
    for (qsizetype i = 0; i < app->paintMs.size(); ++i) {
        total.append(app->flushMs.at(i) + app->paintMs.at(i));
        totalCpu.append(app->flushCpuMs.at(i) + app->paintCpuMs.at(i));
    }
    std::printf("%s (%lld updates, %lld matches)\n", name, static_cast<long long>(total.size()),
                static_cast<long long>(panel->recvController().matchCount()));
    std::printf("  update wall ms: median %.3f p99 %.3f max %.3f | CPU ms: median %.3f p99 %.3f "
                "max %.3f (take text %.3f + paint %.3f at p99)\n",
                percentile(total, 0.5), percentile(total, 0.99), percentile(total, 1.0),
                percentile(totalCpu, 0.5), percentile(totalCpu, 0.99), percentile(totalCpu, 1.0),
                percentile(app->flushCpuMs, 0.99), percentile(app->paintCpuMs, 0.99));
    std::printf("  longest UI-thread event: wall %.2f ms, CPU %.2f ms\n", app->longest,
                app->longestCpu);
    benchResult(key + ".median", percentile(total, 0.5), "ms");
    benchResult(key + ".p99", percentile(total, 0.99), "ms");
    benchResult(key + ".max", percentile(total, 1.0), "ms");
    benchResult(key + ".cpu_median", percentile(totalCpu, 0.5), "ms");
    benchResult(key + ".cpu_p99", percentile(totalCpu, 0.99), "ms");
    benchResult(key + ".cpu_max", percentile(totalCpu, 1.0), "ms");
}

void flood(VirtualPorts &ports, bool hex)
{
    const qint64 total = (benchQuick() ? 10LL : 50LL) << 20;
    auto com = std::make_shared<Com>(VirtualPorts::portName(0));
    com->options.gapTime = 10;
    com->options.recvHex = hex;
    com->comState.shown = true;
    ComManager::instance().coms = {com};
    if (!com->doConnect()) {
        std::printf("flood: connect failed\n");
        return;
    }
    QWidget window;
    window.resize(1000, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *right = new PnlRight();
    layout->addWidget(right);
    window.show();
    runFor(200);
    PnlCom *panel = right->showComs().value(0).panel;
    if (!panel) {
        std::printf("flood: no tab\n");
        return;
    }
    QLineEdit *box = panel->sendSide()->sendBox();

    // Key presses posted from another thread, stamped; the box notes their arrival.
    QList<double> latency;
    std::atomic<bool> stop = false;
    struct Watch : QObject {
        QList<double> *latency;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress) {
                auto *key = static_cast<QKeyEvent *>(event);
                const auto posted = Clock::time_point(Clock::duration(key->timestamp()));
                latency->append(
                    std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                return true;
            }
            return false;
        }
    } watch;
    watch.latency = &latency;
    box->installEventFilter(&watch);
    // A key event made without a keyboard device makes one, owned by the application: that
    // has to happen here on the UI thread, not in the typist thread.
    QInputDevice::primaryKeyboard();
    std::thread typist([&] {
        while (!stop) {
            auto *key =
                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            key->setTimestamp(quint64(Clock::now().time_since_epoch().count()));
            QCoreApplication::postEvent(box, key);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    const QByteArray chunk = [] {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(0x20 + (i * 31 + 7) % 95);
        return bytes;
    }();
    TimedApp *app = timedApp();
    app->flushTimer = panel->flushTimer();
    app->clear();
    app->recording = true;
    QElapsedTimer wall;
    wall.start();
    std::thread writer([&] {
        for (qint64 sent = 0; sent < total; sent += chunk.size())
            ports.writePeer(0, chunk, 10000);
    });
    QDeadlineTimer deadline(300000);
    while (com->comState.recvCount < total && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = wall.elapsed() / 1000.0;
    app->recording = false;
    stop = true;
    writer.join();
    typist.join();
    QCoreApplication::processEvents();
    std::printf("flood %lld MB, %s display, tab shown: received %lld of %lld bytes in %.1f s\n",
                static_cast<long long>(total >> 20), hex ? "hex" : "text",
                static_cast<long long>(com->comState.recvCount), static_cast<long long>(total),
                seconds);
    std::printf("  input latency ms: median %.2f p99 %.2f max %.2f (%lld key presses)\n",
                percentile(latency, 0.5), percentile(latency, 0.99), percentile(latency, 1.0),
                static_cast<long long>(latency.size()));
    std::printf("  view updates %lld, take-text CPU ms p99 %.3f; longest UI-thread event: wall "
                "%.2f ms, CPU %.2f ms\n",
                static_cast<long long>(app->flushMs.size()), percentile(app->flushCpuMs, 0.99),
                app->longest, app->longestCpu);
    const std::string key = hex ? "view.flood_hex" : "view.flood_text";
    benchResult(key + ".throughput", double(com->comState.recvCount) / (1 << 20) / seconds, "MB/s");
    benchResult(key + ".lost", double(total - com->comState.recvCount), "bytes");
    benchResult(key + ".input_median", percentile(latency, 0.5), "ms");
    benchResult(key + ".input_p99", percentile(latency, 0.99), "ms");
    box->removeEventFilter(&watch);
    com->doDisconnect();
    ComManager::instance().coms.clear();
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
    TimedApp app(argc, argv);
    Managers managers;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("mdata"));
    MConfig::instance().workPath = dir.path();
    for (int i = 0; i < QuickCmdManager::kMinSlots; ++i)
        QuickCmdManager::instance().cmds.append(std::make_shared<QuickCmd>());

    std::printf("receive view, full text (%lld chars), a frame every 10 ms:\n",
                static_cast<long long>(Com::kMaxRecvText));
    updateCost("text with line breaks", "view.text", false, {});
    updateCost("text with line breaks + search", "view.text_search", false,
               QStringLiteral("hum=40"));
    updateCost("unbroken hex", "view.hex", true, {});
    updateCost("unbroken hex + search", "view.hex_search", true, QStringLiteral("a5"));

    VirtualPorts ports;
    if (!ports.create(1, &error)) {
        std::printf("virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    flood(ports, true);
    flood(ports, false);
    return 0;
}
