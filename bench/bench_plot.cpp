// Live plot figures: 8 series at 1,000 lines a second into an open port on a virtual serial
// port whose tab is shown, 20 s without the plot and 20 s with the plot on screen (default
// window, 60 s), in four turns each: the process's CPU in % of a core for each (the threads
// that play the device and the typist are measured on their own and taken out), the plot's
// share as the difference, the latency of key presses posted to the send box every 20 ms
// meanwhile, and the CPU of one picture, in the stream and alone.
// With --long the plot then runs on for 10 minutes and the resident memory is printed each
// minute: the series are bounded, so it stays flat once the rings are full.

#include "bench_support.h"
#include "ui/items/item_plot_view.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_plot.h"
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
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

double processCpuS()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU time of another running thread.
double cpuOf(std::thread &thread)
{
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

void runFor(double seconds)
{
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The device: 8 values a line, 1,000 lines a second, in bursts of 10 lines every 10 ms.
class Device {
public:
    explicit Device(VirtualPorts &ports) : m_ports(ports) {}
    ~Device() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            auto next = Clock::now();
            qint64 n = 0;
            while (!m_stop) {
                QByteArray burst;
                for (int k = 0; k < 10; ++k, ++n) {
                    const double t = double(n) / 1000.0;
                    char line[160];
                    const int len = std::snprintf(
                        line, sizeof line,
                        "a=%.3f,b=%.3f,c=%.3f,d=%d,e=%.2f,f=%.4f,g=%d,h=%.1f\r\n", std::sin(t),
                        std::cos(t * 3), std::sin(t * 0.5) * 100, (n / 500) % 2 ? 1 : -1,
                        t - std::floor(t), std::sin(t * 7) * 0.01, int(n % 1000),
                        20 + std::sin(t * 0.1));
                    burst.append(line, len);
                }
                m_ports.writePeer(0, burst, 1000);
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double cpuNow() { return cpuOf(m_thread); }

private:
    VirtualPorts &m_ports;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};

// Key presses posted from another thread every 20 ms, stamped; the box notes their arrival.
class Typist : public QObject {
public:
    explicit Typist(QLineEdit *box) : m_box(box)
    {
        box->installEventFilter(this);
        QInputDevice::primaryKeyboard();
        m_thread = std::thread([this] {
            while (!m_stop) {
                auto *key =
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                key->setTimestamp(quint64(Clock::now().time_since_epoch().count()));
                QCoreApplication::postEvent(m_box, key);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Typist() override { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_box->removeEventFilter(this);
    }
    QList<double> latency;
    double cpuNow() { return cpuOf(m_thread); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto posted = Clock::time_point(Clock::duration(key->timestamp()));
        if (m_recording)
            latency.append(
                std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        return true;
    }

public:
    bool m_recording = false;

private:
    QLineEdit *m_box;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};

// Times every picture of a widget: wall and CPU milliseconds of its paint events.
class PaintTimer : public QObject {
public:
    QList<double> wallMs;
    QList<double> cpuMs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        timespec c0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        const auto w0 = Clock::now();
        watched->event(event);
        timespec c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        wallMs.append(std::chrono::duration<double, std::milli>(Clock::now() - w0).count());
        cpuMs.append(double(c1.tv_sec - c0.tv_sec) * 1e3 + double(c1.tv_nsec - c0.tv_nsec) / 1e6);
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

// What the phases of one kind (with or without the plot) add up to.
struct Phase {
    double cpuS = 0;
    double wallS = 0;
    QList<double> latency;

    double cpuPercent() const { return wallS > 0 ? cpuS / wallS * 100 : 0; }
    double inputMedian() const { return percentile(latency, 0.5); }
    double inputP99() const { return percentile(latency, 0.99); }
    qint64 keys() const { return latency.size(); }
};

// CPU of the process over a stretch of the stream, without the device's and the typist's
// threads, added to phase.
void measure(VirtualPorts &ports, QLineEdit *box, double seconds, Phase &phase)
{
    Device device(ports);
    Typist typist(box);
    device.start();
    runFor(1); // the stream settles
    typist.latency.clear();
    typist.m_recording = true;
    const double cpu0 = processCpuS() - device.cpuNow() - typist.cpuNow();
    const auto wall0 = Clock::now();
    runFor(seconds);
    phase.wallS += std::chrono::duration<double>(Clock::now() - wall0).count();
    phase.cpuS += processCpuS() - device.cpuNow() - typist.cpuNow() - cpu0;
    typist.m_recording = false;
    device.stop();
    typist.stop();
    phase.latency += typist.latency;
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    const bool longRun = argc > 1 && std::strcmp(argv[1], "--long") == 0;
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
    auto com = std::make_shared<Com>(VirtualPorts::portName(0));
    com->options.gapTime = 10;
    com->comState.shown = true;
    ComManager::instance().coms = {com};
    if (!com->doConnect()) {
        std::printf("connect failed\n");
        return 1;
    }
    QWidget window;
    window.resize(1000, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *right = new PnlRight();
    layout->addWidget(right);
    window.show();
    runFor(0.3);
    PnlCom *panel = right->showComs().value(0).panel;
    if (!panel) {
        std::printf("no tab\n");
        return 1;
    }
    QLineEdit *box = panel->sendSide()->sendBox();
    PnlPlot *plot = panel->plot();
    const double seconds = benchQuick() ? 6 : 20;

    // The receive text fills up first, so both phases run with a full one.
    {
        Device fill(ports);
        fill.start();
        runFor(benchQuick() ? 3 : 10);
    }
    // Stretches without and with the plot take turns, so that a change in the machine's load
    // falls on both alike.
    Phase without;
    Phase with;
    PaintTimer paintTimer;
    plot->view()->installEventFilter(&paintTimer);
    int refreshes = 0;
    int paints = 0;
    double plotted = 0;
    const int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        measure(ports, box, seconds / rounds, without);
        plot->toggle();
        runFor(0.3);
        const int refresh0 = plot->refreshCount();
        const int paint0 = plot->view()->paintCount();
        const auto start = Clock::now();
        measure(ports, box, seconds / rounds, with);
        plotted += std::chrono::duration<double>(Clock::now() - start).count();
        refreshes += plot->refreshCount() - refresh0;
        paints += plot->view()->paintCount() - paint0;
        plot->toggle();
    }
    plot->view()->removeEventFilter(&paintTimer);
    plot->toggle();
    const PlotSeriesModel &model = plot->feed().model();

    std::printf("8 series, 1000 lines/s, %.0f s without and with the plot, tab shown, window %s:\n", seconds,
                qPrintable(PnlPlot::windowLabels().at(1)));
    std::printf("  without the plot: CPU %.2f %% of a core; input latency median %.3f p99 %.3f "
                "ms (%lld keys)\n",
                without.cpuPercent(), without.inputMedian(), without.inputP99(),
                static_cast<long long>(without.keys()));
    std::printf("  with the plot:    CPU %.2f %% of a core; input latency median %.3f p99 %.3f "
                "ms (%lld keys)\n",
                with.cpuPercent(), with.inputMedian(), with.inputP99(),
                static_cast<long long>(with.keys()));
    std::printf("  plot's share: %.2f %% of a core; %lld rows plotted, %d series; "
                "%.1f refreshes/s, %.1f pictures/s\n",
                with.cpuPercent() - without.cpuPercent(), static_cast<long long>(model.rowCount()),
                model.seriesCount(), refreshes / plotted, paints / plotted);
    std::printf("  one picture: wall median %.2f p99 %.2f ms, CPU median %.2f p99 %.2f ms\n",
                percentile(paintTimer.wallMs, 0.5), percentile(paintTimer.wallMs, 0.99),
                percentile(paintTimer.cpuMs, 0.5), percentile(paintTimer.cpuMs, 0.99));
    std::printf("  resident memory after the phases: %.1f MB\n", benchRssKb() / 1024.0);
    benchResult("plot.cpu_without", without.cpuPercent(), "%");
    benchResult("plot.cpu_with", with.cpuPercent(), "%");
    benchResult("plot.cpu_plot", with.cpuPercent() - without.cpuPercent(), "%");
    benchResult("plot.input_median", with.inputMedian(), "ms");
    benchResult("plot.input_p99", with.inputP99(), "ms");
    benchResult("plot.input_p99_without", without.inputP99(), "ms");
    benchResult("plot.pictures_per_s", paints / plotted, "/s");
    benchResult("plot.picture_cpu_median", percentile(paintTimer.cpuMs, 0.5), "ms");
    benchResult("plot.picture_cpu_p99", percentile(paintTimer.cpuMs, 0.99), "ms");

    // One picture on its own, repeated, with the series full (60,000 samples each): the least
    // and the median CPU, which a busy machine disturbs less than the figures above.
    {
        Device fill(ports);
        fill.start();
        runFor(benchQuick() ? 10 : 62);
    }
    runFor(0.5);
    for (const int choice : {0, 1}) {
        plot->setWindowChoice(choice);
        PaintTimer timer;
        plot->view()->installEventFilter(&timer);
        for (int i = 0; i < 60; ++i)
            plot->view()->repaint();
        plot->view()->removeEventFilter(&timer);
        const QString label = PnlPlot::windowLabels().at(choice);
        std::printf("  picture alone, window %s, %lld samples a series: CPU least %.2f median "
                    "%.2f ms\n",
                    qPrintable(label), static_cast<long long>(model.series(0).size()),
                    percentile(timer.cpuMs, 0), percentile(timer.cpuMs, 0.5));
        const std::string key = choice == 0 ? "plot.picture_10s" : "plot.picture_60s";
        benchResult(key + "_least", percentile(timer.cpuMs, 0), "ms");
        benchResult(key + "_median", percentile(timer.cpuMs, 0.5), "ms");
    }
    plot->setWindowChoice(1);

    if (longRun) {
        Device device(ports);
        device.start();
        const long before = benchRssKb();
        long first = 0;
        for (int minute = 1; minute <= 10; ++minute) {
            runFor(60);
            const long rss = benchRssKb();
            if (minute == 1)
                first = rss;
            std::printf(
                "  minute %2d: resident %.1f MB, %lld rows, %lld samples kept in series 1\n",
                minute, rss / 1024.0, static_cast<long long>(model.rowCount()),
                static_cast<long long>(model.series(0).size()));
            std::fflush(stdout);
        }
        const long last = benchRssKb();
        benchResult("plot.rss_start", before / 1024.0, "MB");
        benchResult("plot.rss_1min", first / 1024.0, "MB");
        benchResult("plot.rss_10min", last / 1024.0, "MB");
    }
    com->doDisconnect();
    ComManager::instance().coms.clear();
    return 0;
}
