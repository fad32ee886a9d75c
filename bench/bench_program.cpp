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
//            by thread, the window's answers; every byte in the receive file
//   flood    50 MB into one port as fast as the port takes it: MB/s until the receive file
//            holds every byte, CPU s per MB, peak resident memory, the window's answers
//   rtt      auto-reply round trip, gap 10 ms, timed by the device end through the program's
//            port, beside a minimal libserialport responder; requests 20 to 30 ms apart at
//            random, so that frames fall at every phase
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
#include "bench_x11.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/data_file_saver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <libserialport.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

using benchx::Clock;
using benchx::msBetween;

struct Options {
    QString program;
    QString shim;
    int gap = 50;
    bool quick = false;
};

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

// The data folder of one run: n port entries /dev/ttyV0 .. recording into recvK.log in the
// folder, and the auto-reply list "bench" (head 01 03 answered with 06).
bool writeData(const QString &dir, int n, int gap, bool autoReply)
{
    if (!QDir(dir).mkpath(QStringLiteral("mdata")))
        return false;
    MConfig::instance().workPath = dir;
    AutoReplyManager::instance().lists.clear();
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("bench"));
    list->autoReply.append(
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                                                      .recvMatch = QStringLiteral("01 03"),
                                                      .recvMatchHex = true,
                                                      .sendStr = QStringLiteral("06"),
                                                      .sendHex = true}));
    AutoReplyManager::instance().lists.append(list);
    ComManager manager(ComManager::instance().services());
    for (int i = 0; i < n; ++i) {
        ComOptions options{.gapTime = gap,
                           .recvSave = !autoReply,
                           .recvFileName = dir + QStringLiteral("/recv%1.log").arg(i),
                           .autoReplyEnable = autoReply,
                           .autoReplyName = QStringLiteral("bench")};
        options.line.baudrate = 921600;
        manager.addCom(std::make_shared<Com>(VirtualPorts::portName(i % 64), options,
                                             ComManager::instance().services()));
    }
    AutoReplyManager::instance().doSave();
    manager.doSave();
    // Written before the program reads them; a failed save is logged by the saver.
    DataFileSaver::instance().flush();
    for (const QString &file : {AutoReplyManager::filePath(),
                                MConfig::instance().dataPath(QStringLiteral("comList.jsn"))}) {
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "program: %s was not written\n", qPrintable(file));
            return false;
        }
    }
    return true;
}

// One run of the program: started on the display, its window painted, then ended with
// SIGTERM (the program writes its receive files out as it quits).
class Program {
public:
    Program(benchx::XWatch &watch, const Options &options) : m_watch(watch), m_options(options) {}
    ~Program() { stop(); }

    bool start(const QString &dir, int timeoutMs = 60000)
    {
        m_dir = dir;
        benchx::ExecArgs program({QFile::encodeName(m_options.program).toStdString()});
        benchx::ExecArgs env(benchx::environmentWith(
            {"DISPLAY=" + m_watch.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + dir.toStdString(),
             "LD_PRELOAD=" + m_options.shim.toStdString()}));
        started = Clock::now();
        m_pid = benchx::startChild(program, env, dir, dir + QStringLiteral("/program.log"));
        m_watch.expect(m_pid);
        if (!m_watch.waitPainted(timeoutMs)) {
            std::fprintf(stderr, "program: no painted window (see %s/program.log)\n",
                         qPrintable(dir));
            return false;
        }
        return true;
    }

    void stop()
    {
        benchx::stopChild(m_pid);
        m_pid = -1;
    }

    pid_t pid() const { return m_pid; }

    // Opens the first n ports as a user does: the connect button of each closed port's card
    // (its red icon), then a tap on the card for its tab; scrolls the list on while closed
    // ports remain.
    bool connectAll(VirtualPorts &ports, int n)
    {
        auto open = [&] {
            int count = 0;
            for (int i = 0; i < n; ++i)
                count += ports.isPortOpen(i) ? 1 : 0;
            return count;
        };
        for (int round = 0; round < 40 && open() < n; ++round) {
            const std::optional<benchx::XWatch::Image> image = m_watch.grab();
            if (!image)
                return false;
            // The port list is the left pane, below the title bar.
            const benchx::XWatch::Rect list{0, 60, image->width * 2 / 5, image->height - 60};
            const auto closed = m_watch.spots(*image, 0xF56C6C, list);
            for (const auto &[x, y] : closed) {
                const int before = open();
                m_watch.click(x, y);
                waitFor([&] { return open() > before; }, 3000);
                m_watch.click(std::max(m_watch.mainRect().x + 30, x - 150), y);
                m_watch.runUntil(Clock::now() + std::chrono::milliseconds(100));
            }
            if (closed.empty() || open() < n) {
                // Further cards below.
                m_watch.xdotool({"mousemove", std::to_string(m_watch.mainRect().x + 100),
                                 std::to_string(m_watch.mainRect().y + 300), "click", "--repeat",
                                 "3", "5"});
                m_watch.runUntil(Clock::now() + std::chrono::milliseconds(200));
            }
        }
        // The mouse rests outside the window, so no tooltip or highlight comes and goes.
        m_watch.xdotool({"mousemove", "5", "5"});
        m_watch.runUntil(Clock::now() + std::chrono::milliseconds(500));
        return open() == n;
    }

    template <typename Fn> bool waitFor(Fn done, int timeoutMs)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            m_watch.handleEvents(5);
        }
        return true;
    }

    // Pings the window until done(), pausing between pings for least ms and up to spread ms
    // more at random; the answer times in ms (unanswered pings count with the time waited).
    template <typename Fn> std::vector<double> pingUntil(Fn done, int least = 5, int spread = 20)
    {
        std::vector<double> answers;
        std::minstd_rand pause(11);
        while (!done()) {
            answers.push_back(m_watch.ping(5000).value_or(5000));
            m_watch.runUntil(Clock::now() +
                             std::chrono::milliseconds(least + pause() % (spread + 1)));
        }
        return answers;
    }

    qint64 fileSize(const QString &name) const { return QFileInfo(m_dir + u'/' + name).size(); }

    Clock::time_point started;

private:
    benchx::XWatch &m_watch;
    const Options &m_options;
    QString m_dir;
    pid_t m_pid = -1;
};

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

// n ports at 92,160 B/s each; the window shown with their tabs, recording on.
void steady(benchx::XWatch &watch, VirtualPorts &ports, const Options &options, int n,
            const std::string &key)
{
    constexpr int rate = 92160;
    const int seconds = options.quick ? 8 : 20;
    QTemporaryDir dir;
    Program program(watch, options);
    if (!writeData(dir.path(), n, options.gap, false) || !program.start(dir.path()) ||
        !program.connectAll(ports, n)) {
        std::printf("%s: the ports could not be opened\n", key.c_str());
        return;
    }
    const QByteArray data = lines(qsizetype(rate) * seconds);
    std::atomic<bool> done = false;
    const auto stats0 = benchx::threadStats(program.pid());
    const double cpu0 = benchx::cpuMs(program.pid());
    const Clock::time_point t0 = Clock::now();
    std::thread feeder = paced(ports, n, data, rate, seconds, done);
    // A lone port's CPU is measured with few pings (each wakes the program); many busy ports
    // are watched closely for the window's worst answer.
    const std::vector<double> answers =
        n == 1 ? program.pingUntil([&] { return done.load(); }, 200, 100)
               : program.pingUntil([&] { return done.load(); });
    feeder.join();
    const double wall = msBetween(t0, Clock::now()) / 1000;
    const double cpu = benchx::cpuMs(program.pid()) - cpu0;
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
    printAnswers(key, answers);
    benchResult(key + ".cpu", cpu / wall / 10, "%");
    benchResult(key + ".lost", double(lost), "bytes");
    double wakeUps = 0;
    for (const ThreadLoad &load : loads)
        wakeUps += load.wakeUpsPerSecond;
    benchResult(key + ".wakeups", wakeUps, "/s");
}

void flood(benchx::XWatch &watch, VirtualPorts &ports, const Options &options)
{
    const qint64 total = qint64(options.quick ? 10 : 50) << 20;
    QTemporaryDir dir;
    Program program(watch, options);
    if (!writeData(dir.path(), 1, options.gap, false) || !program.start(dir.path()) ||
        !program.connectAll(ports, 1)) {
        std::printf("flood: the port could not be opened\n");
        return;
    }
    const QByteArray data = lines(total);
    std::atomic<bool> written = false;
    const double cpu0 = benchx::cpuMs(program.pid());
    const Clock::time_point t0 = Clock::now();
    std::thread feeder([&] {
        for (qint64 at = 0; at < total; at += 65536)
            ports.writePeer(0, data.mid(at, 65536), 30000);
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
    const double mb = double(total) / (1 << 20);
    const qint64 lost = total - program.fileSize(file);
    std::printf("flood: %.0f MB into one port, text display, tab shown, recording on\n", mb);
    std::printf("  %.1f MB/s until the receive file held it all, %.4f CPU s per MB, peak "
                "resident %.1f MB, %lld bytes missing from the receive file\n",
                mb / seconds, cpu / mb, peakKb / 1024.0, static_cast<long long>(lost));
    printAnswers("program.flood", answers);
    benchResult("program.flood.mb", mb, "MB");
    benchResult("program.flood.throughput", mb / seconds, "MB/s");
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

void rtt(benchx::XWatch &watch, VirtualPorts &ports, const Options &options)
{
    const int count = options.quick ? 150 : 500;
    QTemporaryDir dir;
    Program program(watch, options);
    if (!writeData(dir.path(), 1, 10, true) || !program.start(dir.path()) ||
        !program.connectAll(ports, 1)) {
        std::printf("rtt: the port could not be opened\n");
        return;
    }
    int unanswered = 0;
    std::vector<double> viaProgram;
    std::atomic<bool> done = false;
    std::thread peer([&] {
        viaProgram = roundTrips(ports, 0, count, &unanswered);
        done = true;
    });
    program.pingUntil([&] { return done.load(); });
    peer.join();
    program.stop();

    std::atomic<bool> stop = false;
    std::thread responder(minimalResponder, VirtualPorts::portName(1), std::ref(stop));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int minimalUnanswered = 0;
    const std::vector<double> minimal = roundTrips(ports, 1, count, &minimalUnanswered);
    stop = true;
    responder.join();
    const double pm = percentile(viaProgram, 0.5);
    const double p99 = percentile(viaProgram, 0.99);
    const double mm = percentile(minimal, 0.5);
    const double m99 = percentile(minimal, 0.99);
    std::printf("rtt: auto-reply round trip at the device end, gap 10 ms, %d requests 20 to 30 "
                "ms apart\n",
                count);
    std::printf("  the program: median %.2f ms, p99 %.2f ms (%d unanswered)\n", pm, p99,
                unanswered);
    std::printf("  minimal libserialport responder: median %.2f ms, p99 %.2f ms\n", mm, m99);
    std::printf("  program / minimal: median %.2f x, p99 %.2f x\n", pm / mm, p99 / m99);
    benchResult("program.rtt.median", pm, "ms");
    benchResult("program.rtt.p99", p99, "ms");
    benchResult("program.rtt.unanswered", unanswered, "frames");
    benchResult("program.rtt.minimal_median", mm, "ms");
    benchResult("program.rtt.minimal_p99", m99, "ms");
    benchResult("program.rtt.ratio_median", pm / mm, "x");
    benchResult("program.rtt.ratio_p99", p99 / m99, "x");
}

// A port list of n entries: start to painted window and resident memory once settled.
void bigList(benchx::XWatch &watch, const Options &options, int n)
{
    QTemporaryDir dir;
    Program program(watch, options);
    if (!writeData(dir.path(), n, options.gap, false))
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
