// Serial pipeline figures on virtual ports: a 20 MB flood into one port (CPU seconds per MB),
// 8 ports fed at 921600 baud's byte rate (CPU per port, lost bytes), the auto-reply round
// trip beside a minimal libserialport responder, and resident memory.
//
// The figures cover the core pipeline without a view (framing, display text, receive text,
// receive file, bus events); bench_receive_view measures with the terminal view. The peer
// threads that play the devices run in this process; their CPU time is measured separately and
// taken out.
//
//   bench_serial [flood] [rtt] [eight]    (all three without arguments)
//
// VL_BENCH_QUICK=1 shortens each part; VL_BENCH_SECONDS sets the 8-port run's length.

#include "bench_support.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <libserialport.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

double processCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop until done() or the deadline.
template <typename Fn> bool runUntil(Fn done, int timeoutMs)
{
    // A periodic timer wakes the loop to look at done(); waiting for events costs no CPU,
    // unlike processEvents with a time limit, which spins.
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

QByteArray payload(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
    return bytes;
}

void flood(VirtualPorts &ports, const QString &dir)
{
    constexpr qint64 mb = 1 << 20;
    Com com(VirtualPorts::portName(0),
            ComOptions{.gapTime = 10,
                       .recvHex = true,
                       .recvSave = true,
                       .recvFileName = dir + QStringLiteral("/flood.log")});
    if (!com.doConnect()) {
        std::printf("flood: connect failed\n");
        return;
    }
    const QByteArray chunk = payload(64 * 1024);
    std::atomic<double> peerCpu = 0;
    auto feed = [&](qint64 total) {
        return std::thread([&ports, &chunk, &peerCpu, total] {
            const double start = threadCpu();
            for (qint64 sent = 0; sent < total; sent += chunk.size())
                ports.writePeer(0, chunk, 10000);
            peerCpu = peerCpu + (threadCpu() - start);
        });
    };

    // The first MB sets the memory baseline.
    std::thread warm = feed(mb);
    runUntil([&] { return com.comState.recvCount >= mb; }, 30000);
    warm.join();
    const long rssAfter1 = benchRssKb();

    const qint64 total = (benchQuick() ? 5 : 20) * mb;
    peerCpu = 0;
    const double cpu0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    std::thread writer = feed(total);
    const bool complete = runUntil([&] { return com.comState.recvCount >= mb + total; }, 120000);
    writer.join();
    const double cpu = processCpu() - cpu0;
    const double seconds = wall.elapsed() / 1000.0;
    const qint64 received = com.comState.recvCount - mb;
    const double mbs = double(total) / mb;
    std::printf("flood %.0f MB (hex display, receive text, receive file): %s, received %lld of "
                "%lld bytes in %.2f s\n",
                mbs, complete ? "complete" : "INCOMPLETE", static_cast<long long>(received),
                static_cast<long long>(total), seconds);
    std::printf("  CPU s/MB: whole process %.4f, without the peer thread %.4f (peer %.4f)\n",
                cpu / mbs, (cpu - peerCpu) / mbs, peerCpu / mbs);
    benchResult("serial.flood.mb", mbs, "MB");
    benchResult("serial.flood.throughput", mbs / seconds, "MB/s");
    benchResult("serial.flood.cpu_per_mb", 1000 * (cpu - peerCpu) / mbs, "ms/MB");
    benchResult("serial.flood.lost", double(total - received), "bytes");

    const qint64 more = (benchQuick() ? 10 : 30) * mb;
    std::thread moreFeed = feed(more);
    runUntil([&] { return com.comState.recvCount >= mb + total + more; }, 120000);
    moreFeed.join();
    const long rssAfterAll = benchRssKb();
    std::printf("memory: RSS after 1 MB %ld kB, after %lld MB %ld kB (growth %ld kB)\n", rssAfter1,
                static_cast<long long>((mb + total + more) / mb), rssAfterAll,
                rssAfterAll - rssAfter1);
    benchResult("rss.flood", double(rssAfterAll), "kB");
    benchResult("rss.flood_mb", double((mb + total + more) / mb), "MB");
    com.doDisconnect();
}

void eightPorts(VirtualPorts &ports)
{
    constexpr int n = 8;
    const int seconds = qEnvironmentVariableIntValue("VL_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VL_BENCH_SECONDS")
                            : (benchQuick() ? 5 : 20);
    constexpr int rate = 92160;
    std::vector<std::unique_ptr<Com>> coms;
    for (int i = 1; i <= n; ++i) {
        coms.push_back(std::make_unique<Com>(VirtualPorts::portName(i), ComOptions{.gapTime = 10}));
        if (!coms.back()->doConnect()) {
            std::printf("8 ports: connect %d failed\n", i);
            return;
        }
    }
    const long rssBefore = benchRssKb();
    const QByteArray data = payload(rate);
    std::atomic<double> peerCpu = 0;
    std::atomic<qint64> sentTotal = 0;
    const double cpu0 = processCpu();
    std::thread feeder([&] {
        const double start = threadCpu();
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        const qint64 target = qint64(rate) * seconds;
        while (sent < target) {
            // Pace to the byte rate in 10 ms steps.
            const qint64 due = std::min(target, clock.elapsed() * rate / 1000);
            if (due > sent) {
                const qsizetype off = sent % rate;
                const qsizetype len = std::min<qint64>(due - sent, rate - off);
                for (int i = 1; i <= n; ++i)
                    ports.writePeer(i, data.mid(off, len), 2000);
                sent += len;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sentTotal = sent;
        peerCpu = threadCpu() - start;
    });
    runUntil([&] { return sentTotal.load() > 0; }, (seconds + 30) * 1000);
    feeder.join();
    runUntil(
        [&] {
            return std::all_of(coms.begin(), coms.end(),
                               [&](const auto &c) { return c->comState.recvCount >= sentTotal; });
        },
        5000);
    const double cpu = processCpu() - cpu0 - peerCpu;
    qint64 lost = 0;
    for (const auto &c : coms)
        lost += sentTotal - c->comState.recvCount;
    std::printf("8 ports at %d B/s for %d s: %lld bytes per port, %lld lost in all\n", rate,
                seconds, static_cast<long long>(sentTotal.load()), static_cast<long long>(lost));
    std::printf("  CPU per port %.2f %% of a core (without the peer thread; peer %.2f %% in "
                "all)\n",
                100.0 * cpu / seconds / n, 100.0 * peerCpu / seconds);
    const long rssAfter = benchRssKb();
    std::printf("memory: RSS with 8 open ports, each holding %lld characters of receive text: "
                "%ld kB (%ld kB before feeding)\n",
                static_cast<long long>(coms.front()->recvText().size()), rssAfter, rssBefore);
    benchResult("serial.eight.rate", rate, "B/s");
    benchResult("serial.eight.seconds", seconds, "s");
    benchResult("serial.eight.cpu_per_port", 100.0 * cpu / seconds / n, "%");
    benchResult("serial.eight.lost", double(lost), "bytes");
    benchResult("rss.eight", double(rssAfter), "kB");
}

struct RoundTrips {
    std::vector<double> ms;
    int frames = 0;
    double median() const { return ms.empty() ? 0 : ms[ms.size() / 2]; }
    double p99() const { return ms.empty() ? 0 : ms[ms.size() * 99 / 100]; }
    void print(const char *what, const std::string &key)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("  %s: median %.2f ms, p99 %.2f ms over %zu of %d frames answered\n", what,
                    median(), p99(), ms.size(), frames);
        benchResult(key + ".median", median(), "ms");
        benchResult(key + ".p99", p99(), "ms");
        benchResult(key + ".unanswered", frames - int(ms.size()), "frames");
    }
};

// The peer sends a frame and waits for the reply, count times. The pause between frames varies
// over a gap's length: a fixed pause would keep every frame at the same phase of the program's
// gap timer, which ticks once per gap.
RoundTrips measure(VirtualPorts &ports, int port, int count, std::atomic<bool> &done)
{
    RoundTrips trips;
    trips.frames = count;
    std::minstd_rand pause(7);
    const QByteArray frame("\x01\x03\x00\x10\x00\x02", 6);
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        ports.writePeer(port, frame);
        const QByteArray reply = ports.readPeer(port, 1, 1000);
        if (!reply.isEmpty())
            trips.ms.push_back(t.nsecsElapsed() / 1e6);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + pause() % 10000));
    }
    done = true;
    return trips;
}

// The smallest responder libserialport allows with the same 10 ms gap: read until the line
// has been quiet for 10 ms, then answer.
void minimalResponder(const QString &name, std::atomic<bool> &stop)
{
    sp_port *port = nullptr;
    if (sp_get_port_by_name(name.toLocal8Bit().constData(), &port) != SP_OK ||
        sp_open(port, SP_MODE_READ_WRITE) != SP_OK)
        return;
    char buf[256];
    while (!stop) {
        if (sp_blocking_read_next(port, buf, sizeof buf, 100) <= 0)
            continue;
        while (sp_blocking_read_next(port, buf, sizeof buf, 10) > 0) {
        }
        sp_blocking_write(port, "\x06", 1, 0);
    }
    sp_close(port);
    sp_free_port(port);
}

void roundTrip(VirtualPorts &ports)
{
    const int frames = benchQuick() ? 150 : 500;
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("bench"));
    list->autoReply.append(
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                                                      .recvMatch = QStringLiteral("01 03"),
                                                      .recvMatchHex = true,
                                                      .sendStr = QStringLiteral("06"),
                                                      .sendHex = true}));
    AutoReplyManager::instance().lists.append(list);
    Com com(VirtualPorts::portName(0),
            ComOptions{
                .gapTime = 10, .autoReplyEnable = true, .autoReplyName = QStringLiteral("bench")},
            ComManager::instance().services());
    com.doConnect();
    std::atomic<bool> done = false;
    RoundTrips program;
    std::thread peer([&] { program = measure(ports, 0, frames, done); });
    runUntil([&] { return done.load(); }, 120000);
    peer.join();
    com.doDisconnect();

    std::atomic<bool> stop = false;
    std::thread responder(minimalResponder, VirtualPorts::portName(1), std::ref(stop));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = false;
    RoundTrips minimal = measure(ports, 1, frames, done);
    stop = true;
    responder.join();
    std::printf("auto-reply round trip, gap 10 ms:\n");
    program.print("this program", "rtt.program");
    minimal.print("minimal libserialport responder", "rtt.minimal");
    if (minimal.median() > 0 && minimal.p99() > 0) {
        benchResult("rtt.ratio.median", program.median() / minimal.median(), "x");
        benchResult("rtt.ratio.p99", program.p99() / minimal.p99(), "x");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    if (!VirtualPorts::enterPrivateNamespace(&error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    QCoreApplication app(argc, argv);
    Managers managers;
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));
    VirtualPorts ports;
    if (!ports.create(9, &error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    // Nobody listens on the bus here, as with no view: events are still queued and delivered.
    QObject listener;
    qint64 events = 0;
    MEvent::instance().listen(&listener, [&](const MyBusEvent &) { ++events; });

    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    if (all || args.contains(QStringLiteral("flood")))
        flood(ports, dir.path());
    if (all || args.contains(QStringLiteral("rtt")))
        roundTrip(ports);
    if (all || args.contains(QStringLiteral("eight")))
        eightPorts(ports);
    std::printf("bus events delivered: %lld\n", static_cast<long long>(events));
    return 0;
}
