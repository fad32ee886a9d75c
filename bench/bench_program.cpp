// The built program as a black box: build/varnaline on a private Xvfb, its ports virtual
// serial ports whose device ends this bench plays. The bench clicks each port's connect
// button and its card (which shows the port's terminal tab) as a user would; recording to a
// receive file is on in the port entries it writes. It reads the program's CPU time, threads
// and memory from /proc and measures how fast the window answers by pinging it
// (_NET_WM_PING, which the program's user-interface thread answers between its other work),
// every 5 to 25 ms throughout (every 200 to 300 ms while a lone port's CPU is measured).
//
//   bench_program [trickle] [flood] [rtt] [busy] [list] [--gap MS] [--program PATH]
//
//   trickle  one port at 921600 baud's byte rate (92,160 B/s, written every millisecond, as a
//            USB adapter hands bytes on) for 20 s: CPU in % of a core, wake-ups per second
//            by thread, the window's answers; every byte in the receive file; beside it the
//            smallest C logger (poll, read, write to a file) on another port, its CPU
//   flood    50 MB of text lines in 4 KiB writes into one port as fast as it takes them: MB/s
//            until the receive file holds every byte, against a plain C read() loop on the
//            same kind of port before and after; CPU s per MB, peak resident memory, the
//            window's answers
//   rtt      auto-reply round trip, gap 10 ms, timed by the device end through the program's
//            port, requests 20 to 30 ms apart at random (frames fall at every phase); three
//            turns of: the neighbour entry quiet, a minimal libserialport responder, the
//            neighbour streaming 500 KB/s into its shown tab in hex
//   busy     16 ports each at 92,160 B/s for 20 s, every one with its tab and recording: the
//            window's answers (worst), CPU, every byte in the receive files
//   list     port lists of 2,000 and 20,000 entries (2,000 alone when quick): start to a
//            painted window, resident memory, the window's answers while the list scrolls
//
// Without a part named, all but list. --gap sets the port entries' gap time (default 50 ms,
// a new entry's; rtt always uses 10 ms). VL_BENCH_QUICK=1 shortens every part. The program
// defaults to ../varnaline beside this bench's folder; the ioctl shim that lets it open the
// virtual ports to ../tests/vserial/libvl_tiocm_shim.so (VL_TIOCM_SHIM overrides). Needs
// root and Xvfb, xdotool.

#include "bench_support.h"
#include "program_under_test.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <libserialport.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using benchx::Clock;
using benchx::msBetween;

using Options = ProgramOptions;
using Program = ProgramUnderTest;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// ASCII lines of measured values, n bytes: the receive file then holds exactly the bytes sent.
QByteArray lines(qsizetype n)
{
    QByteArray text;
    text.reserve(n + 64);
    for (int i = 0; text.size() < n; ++i)
        text += QStringLiteral("%1 temp=%2.%3 C rh=%4 %% ok\r\n")
                    .arg(i, 8, 10, QLatin1Char('0'))
                    .arg(20 + i % 7)
                    .arg(i % 10)
                    .arg(40 + i % 13)
                    .toLatin1();
    text.truncate(n);
    return text;
}

void printAnswers(const std::string &key, const std::vector<double> &answers)
{
    std::printf("  window answers: median %.2f ms, p99 %.2f ms, worst %.2f ms (%zu pings)\n",
                percentile(answers, 0.5), percentile(answers, 0.99),
                answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()),
                answers.size());
    benchResult(key + ".answer_median", percentile(answers, 0.5), "ms");
    benchResult(key + ".answer_p99", percentile(answers, 0.99), "ms");
    benchResult(key + ".answer_max",
                answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end()), "ms");
}

// Writes each peer's share every millisecond at `rate` bytes per second and port, for
// `seconds`; done becomes true at the end.
std::thread paced(VirtualPorts &ports, int n, const QByteArray &data, int rate, int seconds,
                  std::atomic<bool> &done)
{
    return std::thread([&ports, n, &data, rate, seconds, &done] {
        const Clock::time_point start = Clock::now();
        qint64 sent = 0;
        const qint64 total = qint64(rate) * seconds;
        for (int tick = 1; sent < total; ++tick) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(tick));
            const qint64 due =
                std::min(total, qint64(msBetween(start, Clock::now()) * rate / 1000));
            if (due <= sent)
                continue;
            const QByteArray piece = data.mid(sent, due - sent);
            for (int i = 0; i < n; ++i)
                ports.writePeer(i, piece, 2000);
            sent = due;
        }
        done = true;
    });
}

struct ThreadLoad {
    QString name;
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
};

// CPU and wake-ups per thread between two readings, grouped by thread name.
std::vector<ThreadLoad> threadLoad(const std::map<QString, benchx::ThreadStat> &before,
                                   const std::map<QString, benchx::ThreadStat> &after,
                                   double seconds)
{
    std::map<QString, ThreadLoad> byName;
    for (const auto &[tid, stat] : after) {
        const auto it = before.find(tid);
        const double cpu = stat.cpuMs - (it == before.end() ? 0 : it->second.cpuMs);
        const long wakes = stat.wakeUps - (it == before.end() ? 0 : it->second.wakeUps);
        ThreadLoad &load = byName[stat.name];
        load.name = stat.name;
        load.cpuPercent += cpu / seconds / 10;
        load.wakeUpsPerSecond += wakes / seconds;
    }
    std::vector<ThreadLoad> loads;
    for (const auto &[name, load] : byName)
        loads.push_back(load);
    return loads;
}

// The smallest logger: a C loop that waits on port `port` with poll(), read()s what came and
// write()s it to a file. Its CPU time (this thread's) is what recording the trickle costs at
// the least.
class PlainLogger {
public:
    PlainLogger(int port, const QString &file) : m_port(port), m_file(file) {}

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    // Stops once `total` bytes were logged or after timeoutMs; the thread's CPU ms.
    double stop(qint64 total, int timeoutMs)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_logged < total && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_stop = true;
        m_thread.join();
        return m_cpuMs;
    }
    qint64 logged() const { return m_logged; }

private:
    void run()
    {
        const int fd = ::open(VirtualPorts::portName(m_port).toLocal8Bit().constData(),
                              O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        const int out = ::open(m_file.toLocal8Bit().constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || out < 0)
            return;
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        const double cpu0 = benchThreadCpu();
        char buf[4096];
        while (!m_stop) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0 && ::write(out, buf, size_t(n)) == n)
                m_logged += n;
        }
        m_cpuMs = (benchThreadCpu() - cpu0) * 1000;
        ::close(out);
        ::close(fd);
    }

    int m_port;
    QString m_file;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_logged = 0;
    double m_cpuMs = 0;
};

// n ports at 92,160 B/s each; the window shown with their tabs, recording on.
void steady(benchx::XWatch &watch, VirtualPorts &ports, const Options &options, int n,
            const std::string &key)
{
    constexpr int rate = 92160;
    const int seconds = options.quick ? 8 : 20;
    QTemporaryDir dir;
    Program program(watch, options);
    if (!Program::writeData(dir.path(), n, options.gap, false) || !program.start(dir.path()) ||
        !program.connectAll(ports, n)) {
        std::printf("%s: the ports could not be opened\n", key.c_str());
        return;
    }
    const QByteArray data = lines(qsizetype(rate) * seconds);
    std::atomic<bool> done = false;
    // A lone port's trickle also goes to the smallest logger, on the port after it.
    std::optional<PlainLogger> logger;
    if (n == 1) {
        logger.emplace(n, dir.path() + QStringLiteral("/plain.log"));
        logger->start();
    }
    const auto stats0 = benchx::threadStats(program.pid());
    const double cpu0 = benchx::cpuMs(program.pid());
    const Clock::time_point t0 = Clock::now();
    std::thread feeder = paced(ports, logger ? n + 1 : n, data, rate, seconds, done);
    // A lone port's CPU is measured with few pings (each wakes the program); many busy ports
    // are watched closely for the window's worst answer.
    const std::vector<double> answers =
        n == 1 ? program.pingUntil([&] { return done.load(); }, 200, 100)
               : program.pingUntil([&] { return done.load(); });
    feeder.join();
    const double wall = msBetween(t0, Clock::now()) / 1000;
    const double cpu = benchx::cpuMs(program.pid()) - cpu0;
    const double loggerCpu = logger ? logger->stop(data.size(), 2000) : 0;
    const auto loads = threadLoad(stats0, benchx::threadStats(program.pid()), wall);
    // The last frame ends one gap after the last byte; then the program quits.
    watch.runUntil(Clock::now() + std::chrono::milliseconds(options.gap + 400));
    program.stop();
    qint64 lost = 0;
    for (int i = 0; i < n; ++i)
        lost += data.size() - program.fileSize(QStringLiteral("recv%1.log").arg(i));
    std::printf("%s: %d port(s) at %d B/s for %d s, gap %d ms, tabs shown, recording on\n",
                key.c_str(), n, rate, seconds, options.gap);
    std::printf("  program CPU %.2f %% of a core; %lld bytes missing from the receive files\n",
                cpu / wall / 10, static_cast<long long>(lost));
    for (const ThreadLoad &load : loads) {
        if (load.cpuPercent >= 0.05 || load.wakeUpsPerSecond >= 1)
            std::printf("    thread %-16s %6.2f %% CPU, %7.1f wake-ups/s\n", qPrintable(load.name),
                        load.cpuPercent, load.wakeUpsPerSecond);
    }
    if (logger) {
        std::printf("  smallest C logger (poll, read, write to a file) on a port beside it: "
                    "%.2f %% of a core, %lld bytes missing from its file\n",
                    loggerCpu / wall / 10, static_cast<long long>(data.size() - logger->logged()));
        benchResult(key + ".plain_logger_cpu", loggerCpu / wall / 10, "%");
    }
    printAnswers(key, answers);
    benchResult(key + ".cpu", cpu / wall / 10, "%");
    benchResult(key + ".lost", double(lost), "bytes");
    double wakeUps = 0;
    for (const ThreadLoad &load : loads)
        wakeUps += load.wakeUpsPerSecond;
    benchResult(key + ".wakeups", wakeUps, "/s");
}

// A plain C reader on port `port`: open(), raw mode, read() into a buffer until `total` bytes
// came. Its throughput is the most the kind of virtual port gives; it writes nothing.
double plainReadMbPerSecond(VirtualPorts &ports, int port, const QByteArray &data)
{
    const int fd = ::open(VirtualPorts::portName(port).toLocal8Bit().constData(),
                          O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    const Clock::time_point t0 = Clock::now();
    std::thread feeder([&] {
        for (qsizetype at = 0; at < data.size(); at += 4096)
            ports.writePeer(port, data.mid(at, 4096), 30000);
    });
    std::vector<char> buf(64 * 1024);
    qint64 got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0 && errno != EINTR)
            break;
        got += std::max<ssize_t>(n, 0);
    }
    const double seconds = msBetween(t0, Clock::now()) / 1000;
    feeder.join();
    ::close(fd);
    return got < data.size() ? 0 : double(data.size()) / (1 << 20) / seconds;
}

// 50 MB of 64-byte text lines in 4 KiB writes, as fast as the port takes them; the tab shown,
// text display, recording on. Beside it the plain C reader on the same kind of port, before
// and after.
void flood(benchx::XWatch &watch, VirtualPorts &ports, const Options &options)
{
    const qint64 total = qint64(options.quick ? 10 : 50) << 20;
    const QByteArray data = lines(total);
    const double plainBefore = plainReadMbPerSecond(ports, 1, data);
    QTemporaryDir dir;
    Program program(watch, options);
    if (!Program::writeData(dir.path(), 1, options.gap, false) || !program.start(dir.path()) ||
        !program.connectAll(ports, 1)) {
        std::printf("flood: the port could not be opened\n");
        return;
    }
    std::atomic<bool> written = false;
    const double cpu0 = benchx::cpuMs(program.pid());
    const Clock::time_point t0 = Clock::now();
    std::thread feeder([&] {
        for (qint64 at = 0; at < total; at += 4096)
            ports.writePeer(0, data.mid(at, 4096), 30000);
        written = true;
    });
    const QString file = QStringLiteral("recv0.log");
    std::vector<double> answers =
        program.pingUntil([&] { return written && program.fileSize(file) >= total; });
    const double seconds = msBetween(t0, Clock::now()) / 1000;
    const double cpu = (benchx::cpuMs(program.pid()) - cpu0) / 1000;
    feeder.join();
    const long peakKb = benchx::statusKb(program.pid(), "VmHWM");
    program.stop();
    const double plainAfter = plainReadMbPerSecond(ports, 1, data);
    const double plain = (plainBefore + plainAfter) / 2;
    const double mb = double(total) / (1 << 20);
    const qint64 lost = total - program.fileSize(file);
    std::printf("flood: %.0f MB into one port in 4 KiB writes, text display, tab shown, "
                "recording on, gap %d ms\n",
                mb, options.gap);
    std::printf("  %.1f MB/s until the receive file held it all, %.4f CPU s per MB, peak "
                "resident %.1f MB, %lld bytes missing from the receive file\n",
                mb / seconds, cpu / mb, peakKb / 1024.0, static_cast<long long>(lost));
    std::printf("  plain C read() loop on a virtual port: %.1f MB/s before, %.1f MB/s after; "
                "program / plain %.2f x\n",
                plainBefore, plainAfter, plain > 0 ? mb / seconds / plain : 0);
    printAnswers("program.flood", answers);
    benchResult("program.flood.mb", mb, "MB");
    benchResult("program.flood.throughput", mb / seconds, "MB/s");
    benchResult("program.flood.plain_read", plain, "MB/s");
    benchResult("program.flood.ratio_plain", plain > 0 ? mb / seconds / plain : 0, "x");
    benchResult("program.flood.cpu_per_mb", cpu / mb, "s/MB");
    benchResult("program.flood.peak_rss", double(peakKb), "kB");
    benchResult("program.flood.lost", double(lost), "bytes");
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

// Request to reply at the device end, count times, 20 to 30 ms apart at random.
std::vector<double> roundTrips(VirtualPorts &ports, int port, int count, int *unanswered)
{
    std::vector<double> ms;
    std::minstd_rand pause(7);
    const QByteArray request("\x01\x03\x00\x10\x00\x02", 6);
    *unanswered = 0;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point sent = Clock::now();
        ports.writePeer(port, request);
        const QByteArray reply = ports.readPeer(port, 1, 1000);
        if (reply.isEmpty())
            ++*unanswered;
        else
            ms.push_back(msBetween(sent, Clock::now()));
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + pause() % 10000));
    }
    return ms;
}

struct Trips {
    std::vector<double> ms;
    int unanswered = 0;

    void add(const Trips &run)
    {
        ms.insert(ms.end(), run.ms.begin(), run.ms.end());
        unanswered += run.unanswered;
    }
    double at(double p) const { return percentile(ms, p); }
};

Trips programTrips(Program &program, VirtualPorts &ports, int count)
{
    Trips trips;
    std::atomic<bool> done = false;
    std::thread peer([&] {
        trips.ms = roundTrips(ports, 0, count, &trips.unanswered);
        done = true;
    });
    program.pingUntil([&] { return done.load(); });
    peer.join();
    return trips;
}

void printTrips(const char *what, const std::string &key, const Trips &trips)
{
    std::printf("  %s: median %.2f ms, p99 %.2f ms (%d unanswered)\n", what, trips.at(0.5),
                trips.at(0.99), trips.unanswered);
    benchResult(key + ".median", trips.at(0.5), "ms");
    benchResult(key + ".p99", trips.at(0.99), "ms");
    benchResult(key + ".unanswered", trips.unanswered, "frames");
}

// The auto-reply round trip on entry 0 (gap 10 ms), in turns: with the neighbour entry 1
// quiet, the minimal responder on its own port, and entry 1 streaming 500 KB/s into its shown
// tab in hex. Three turns of `count` requests each.
void rtt(benchx::XWatch &watch, VirtualPorts &ports, const Options &options)
{
    const int count = options.quick ? 100 : 200;
    constexpr int kNeighbourRate = 500 * 1000;
    QTemporaryDir dir;
    Program program(watch, options);
    // Entry 1 answers nothing and shows hex; it is tapped last, so its tab is the one shown.
    const auto neighbour = [](int i, ComOptions &o) {
        o.autoReplyEnable = i == 0;
        o.recvHex = i == 1;
    };
    if (!Program::writeData(dir.path(), 2, 10, true, neighbour) || !program.start(dir.path()) ||
        !program.connectAll(ports, 2)) {
        std::printf("rtt: the ports could not be opened\n");
        return;
    }
    Trips quiet;
    Trips busy;
    Trips minimal;
    const QByteArray stream = lines(qint64(kNeighbourRate) * 60);
    for (int turn = 0; turn < 3; ++turn) {
        quiet.add(programTrips(program, ports, count));
        std::atomic<bool> stop = false;
        std::thread responder(minimalResponder, VirtualPorts::portName(2), std::ref(stop));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Trips alone;
        alone.ms = roundTrips(ports, 2, count, &alone.unanswered);
        minimal.add(alone);
        stop = true;
        responder.join();
        // The neighbour streams for as long as the turn lasts.
        std::atomic<bool> enough = false;
        std::thread feeder([&] {
            const Clock::time_point start = Clock::now();
            qint64 sent = 0;
            for (int tick = 1; !enough && sent < stream.size(); ++tick) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(tick));
                const qint64 due = qint64(msBetween(start, Clock::now()) * kNeighbourRate / 1000);
                if (due > sent) {
                    ports.writePeer(1, stream.mid(sent, due - sent), 2000);
                    sent = due;
                }
            }
        });
        busy.add(programTrips(program, ports, count));
        enough = true;
        feeder.join();
    }
    program.stop();
    std::printf("rtt: auto-reply round trip at the device end, gap 10 ms, 3 turns of %d "
                "requests 20 to 30 ms apart\n",
                count);
    printTrips("the program, neighbour quiet", "program.rtt", quiet);
    printTrips("minimal libserialport responder", "program.rtt.minimal", minimal);
    printTrips("the program, neighbour streaming 500 KB/s in hex into its shown tab",
               "program.rtt.neighbour", busy);
    const double ratioMedian = quiet.at(0.5) / minimal.at(0.5);
    const double ratioP99 = quiet.at(0.99) / minimal.at(0.99);
    const double busyMedian = busy.at(0.5) / quiet.at(0.5);
    const double busyP99 = busy.at(0.99) / quiet.at(0.99);
    std::printf("  program / minimal: median %.2f x, p99 %.2f x\n", ratioMedian, ratioP99);
    std::printf("  streaming neighbour / quiet: median %.2f x, p99 %.2f x\n", busyMedian,
                busyP99);
    benchResult("program.rtt.ratio_median", ratioMedian, "x");
    benchResult("program.rtt.ratio_p99", ratioP99, "x");
    benchResult("program.rtt.neighbour_ratio_median", busyMedian, "x");
    benchResult("program.rtt.neighbour_ratio_p99", busyP99, "x");
}

// A port list of n entries: start to painted window and resident memory once settled.
void bigList(benchx::XWatch &watch, const Options &options, int n)
{
    QTemporaryDir dir;
    Program program(watch, options);
    if (!Program::writeData(dir.path(), n, options.gap, false))
        return;
    const bool shown = program.start(dir.path(), 180000);
    const double ms = shown ? msBetween(program.started, *watch.painted) : -1;
    watch.runUntil(Clock::now() + std::chrono::milliseconds(1000));
    const long rssKb = shown ? benchx::statusKb(program.pid(), "VmRSS") : -1;
    // Scrolling: wheel steps down the list (three at a time), each followed by a ping that
    // the window answers once it has handled them.
    std::vector<double> answers;
    for (int i = 0; shown && i < 40; ++i) {
        watch.xdotool({"mousemove", std::to_string(watch.mainRect().x + 100),
                       std::to_string(watch.mainRect().y + 300), "click", "--repeat", "3",
                       "--delay", "1", "5"});
        answers.push_back(watch.ping(5000).value_or(5000));
    }
    program.stop();
    std::printf("list of %d entries: window painted after %.0f ms, resident %.1f MB\n", n, ms,
                rssKb / 1024.0);
    std::printf("  scrolling: answers after wheel steps median %.2f ms, worst %.2f ms\n",
                percentile(answers, 0.5),
                answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()));
    const std::string key = "program.list" + std::to_string(n);
    benchResult(key + ".shown", ms, "ms");
    benchResult(key + ".rss", double(rssKb), "kB");
    benchResult(key + ".scroll_answer_max",
                answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end()), "ms");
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
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace*=false"));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Options options;
    options.quick = benchQuick();
    const QString here = QCoreApplication::applicationDirPath();
    options.program = here + QStringLiteral("/../varnaline");
    options.shim = qEnvironmentVariable(
        "VL_TIOCM_SHIM", here + QStringLiteral("/../tests/vserial/libvl_tiocm_shim.so"));
    QStringList parts;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--gap") && i + 1 < args.size())
            options.gap = args[++i].toInt();
        else if (args[i] == QStringLiteral("--program") && i + 1 < args.size())
            options.program = args[++i];
        else
            parts.append(args[i]);
    }
    if (parts.isEmpty())
        parts = {QStringLiteral("trickle"), QStringLiteral("flood"), QStringLiteral("rtt"),
                 QStringLiteral("busy")};
    options.program = QFileInfo(options.program).absoluteFilePath();
    options.shim = QFileInfo(options.shim).absoluteFilePath();
    for (const QString &file : {options.program, options.shim}) {
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "program: %s is missing\n", qPrintable(file));
            return 1;
        }
    }
    VirtualPorts ports;
    if (!ports.create(16, &error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    benchx::Xvfb xvfb;
    const std::optional<std::string> display = xvfb.start();
    benchx::XWatch watch;
    if (!display || !watch.connect(*display)) {
        std::fprintf(stderr, "program: Xvfb did not start\n");
        return 1;
    }
    std::printf("program %s on Xvfb %s\n", qPrintable(options.program), display->c_str());
    for (const QString &part : parts) {
        if (part == QStringLiteral("trickle"))
            steady(watch, ports, options, 1, "program.trickle");
        else if (part == QStringLiteral("flood"))
            flood(watch, ports, options);
        else if (part == QStringLiteral("rtt"))
            rtt(watch, ports, options);
        else if (part == QStringLiteral("busy"))
            steady(watch, ports, options, 16, "program.busy");
        else if (part == QStringLiteral("list"))
            for (const int n : options.quick ? std::vector<int>{2000} : std::vector<int>{2000, 20000})
                bigList(watch, options, n);
        else
            std::fprintf(stderr, "program: unknown part %s\n", qPrintable(part));
    }
    return 0;
}
