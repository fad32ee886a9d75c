// The headless device simulator and --replay, measured on the built program:
//
//   sim     64 virtual ports in one `varnaline --headless` process, each entry answering a
//           script rule (a Modbus-style register read with a CRC and a request count in its
//           state) to a request every 100 ms from its peer: CPU % of one core for the
//           program, the round trip from the request written to the reply read (median, p99,
//           max), resident memory.
//   replay  `varnaline --replay` through the same script rule: frames per second, with the
//           start-up taken out (a run of one frame is timed as well).
//
//   bench_headless [path/to/varnaline] [sim] [replay]    (both parts without part names)
//
// The peers run on this process's main thread; the program runs on its own. Gap time 10 ms.
// VL_BENCH_QUICK=1 shortens each part; VL_BENCH_SECONDS sets the sim's measured length.

#include "bench_support.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com_options.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kPorts = 64;
constexpr int kPeriodMs = 100;
// 01 03 04 <two registers> <CRC>: the reply to a read of two registers.
constexpr int kReplySize = 9;

const char kScript[] = R"(function crc16(bytes) {
  var crc = 0xffff;
  for (var i = 0; i < bytes.length; i++) {
    crc ^= bytes[i];
    for (var b = 0; b < 8; b++)
      crc = (crc & 1) ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return [crc & 0xff, crc >>> 8];
}
function parse(frame, state) {
  var n = state === null ? 1 : state.n + 1;
  if (frame.length < 8 || frame[1] !== 3)
    return {n: n};
  var reg = (frame[2] << 8) | frame[3];
  var reply = [frame[0], 3, 4, reg >> 8, reg & 0xff, (n >> 8) & 0xff, n & 0xff];
  return {rpl: reply.concat(crc16(reply)), n: n};
}
)";

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

// A read of two registers at reg, with its CRC.
QByteArray request(int reg)
{
    QByteArray frame("\x01\x03", 2);
    frame.append(char(reg >> 8)).append(char(reg & 0xff)).append('\0').append('\x02');
    quint16 crc = 0xffff;
    for (const char c : std::as_const(frame)) {
        crc ^= quint8(c);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return frame.append(char(crc & 0xff)).append(char(crc >> 8));
}

// CPU seconds (user + system) a process has used, from /proc; -1 when unreadable.
double processCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A working folder with the port entries, the list "sim" and its script.
class SimFolder {
public:
    bool write(int ports)
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("mdata")))
            return false;
        AutoReply::Fields rule;
        rule.matchType = AutoReply::MatchType::Script;
        rule.sendScriptFile = m_dir.filePath(QStringLiteral("sim.js"));
        const Json lists = Json::array(
            {AutoReplyList(QStringLiteral("sim"), {std::make_shared<AutoReply>(rule)}).toJson()});
        Json entries = Json::array();
        for (int i = 0; i < ports; ++i) {
            ComOptions options;
            options.com = VirtualPorts::portName(i);
            options.gapTime = 10;
            options.autoReplyName = QStringLiteral("sim");
            options.autoReplyEnable = true;
            entries.push_back(options.toJson());
        }
        return put(QStringLiteral("sim.js"), kScript) &&
               put(QStringLiteral("mdata/autoReply.jsn"),
                   QByteArray::fromStdString(lists.dump())) &&
               put(QStringLiteral("mdata/comList.jsn"), QByteArray::fromStdString(entries.dump()));
    }

    bool put(const QString &name, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size();
    }

    QString path(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }

private:
    QTemporaryDir m_dir;
};

// The program in its folder, with the virtual ports' shim preloaded and no display.
void prepare(QProcess &program, const SimFolder &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), folder.path());
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VL_TIOCM_SHIM_PATH));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.setStandardErrorFile(folder.path(QStringLiteral("stderr.txt")));
}

bool waitForRunning(QProcess &program)
{
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!out.contains("运行中") && !deadline.hasExpired()) {
        if (program.state() == QProcess::NotRunning)
            return false;
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    return out.contains("运行中");
}

struct Peer {
    // Requests not yet answered, by the register they read (the reply names it).
    QHash<int, Clock::time_point> pending;
    QByteArray got;
};

// Times the replies in peer's bytes against their requests.
void takeReplies(Peer &peer, Clock::time_point readAt, QList<double> &trips)
{
    while (peer.got.size() >= kReplySize) {
        const int reg = quint8(peer.got[3]) << 8 | quint8(peer.got[4]);
        const auto sent = peer.pending.constFind(reg);
        if (sent != peer.pending.cend()) {
            trips.append(std::chrono::duration<double, std::milli>(readAt - *sent).count());
            peer.pending.erase(sent);
        }
        peer.got.remove(0, kReplySize);
    }
}

// Sends a request to every port each period, staggered across it, and times the replies.
// Returns the round trips in ms, counting the requests left unanswered for a second; atEnd
// runs when the last request has been sent.
QList<double> drive(VirtualPorts &ports, double seconds, int *unanswered,
                    std::function<void()> atEnd = {})
{
    QList<Peer> peers(kPorts);
    QList<double> trips;
    const Clock::time_point start = Clock::now();
    const auto end = start + std::chrono::milliseconds(qint64(seconds * 1000));
    std::vector<Clock::time_point> next(kPorts);
    for (int i = 0; i < kPorts; ++i)
        next[size_t(i)] = start + std::chrono::microseconds(i * kPeriodMs * 1000 / kPorts);
    std::vector<pollfd> fds(kPorts);
    int round = 0;
    // Until the end, and then until every reply is in or a second has passed.
    while (Clock::now() < end + std::chrono::seconds(1)) {
        const Clock::time_point now = Clock::now();
        Clock::time_point soonest = end + std::chrono::seconds(1);
        bool waiting = false;
        for (int i = 0; i < kPorts; ++i) {
            Peer &peer = peers[i];
            for (auto it = peer.pending.begin(); it != peer.pending.end();) {
                if (now - *it > std::chrono::seconds(1)) {
                    ++*unanswered;
                    it = peer.pending.erase(it);
                } else {
                    ++it;
                }
            }
            waiting = waiting || !peer.pending.isEmpty();
            if (now < end && now >= next[size_t(i)]) {
                const int reg = (round++ + i) & 0xffff;
                const QByteArray frame = request(reg);
                if (::write(ports.peerFd(i), frame.constData(), size_t(frame.size())) ==
                    frame.size())
                    peer.pending.insert(reg, Clock::now());
                next[size_t(i)] += std::chrono::milliseconds(kPeriodMs);
            }
            if (now < end)
                soonest = std::min(soonest, next[size_t(i)]);
            fds[size_t(i)] = pollfd{ports.peerFd(i), POLLIN, 0};
        }
        if (now >= end && atEnd) {
            atEnd();
            atEnd = nullptr;
        }
        if (now >= end && !waiting)
            break;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now());
        if (::poll(fds.data(), fds.size(), int(std::clamp<qint64>(wait.count(), 0, 50))) <= 0)
            continue;
        const Clock::time_point readAt = Clock::now();
        for (int i = 0; i < kPorts; ++i) {
            if (!(fds[size_t(i)].revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(ports.peerFd(i), buffer, sizeof buffer);
            if (n > 0) {
                peers[i].got.append(buffer, qsizetype(n));
                takeReplies(peers[i], readAt, trips);
            }
        }
    }
    return trips;
}

bool sim(const QString &programPath)
{
    const double seconds = qEnvironmentVariableIsSet("VL_BENCH_SECONDS")
                               ? qEnvironmentVariable("VL_BENCH_SECONDS").toDouble()
                               : (benchQuick() ? 5.0 : 30.0);
    VirtualPorts ports;
    QString error;
    SimFolder folder;
    if (!ports.create(kPorts, &error) || !folder.write(kPorts)) {
        std::fprintf(stderr, "sim: cannot prepare: %s\n", qPrintable(error));
        return false;
    }
    QProcess program;
    prepare(program, folder);
    program.start(programPath, {QStringLiteral("--headless")});
    if (!program.waitForStarted(10000) || !waitForRunning(program)) {
        std::fprintf(stderr, "sim: the program did not start its ports\n");
        return false;
    }
    // Warm up (script runtimes made, files read), then measure.
    int unanswered = 0;
    drive(ports, 2.0, &unanswered);
    unanswered = 0;
    const double cpuBefore = processCpu(program.processId());
    QElapsedTimer wall;
    wall.start();
    double cpu = 0;
    const QList<double> trips = drive(ports, seconds, &unanswered, [&] {
        cpu = (processCpu(program.processId()) - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    });
    const long rss = benchRssKb(QString::number(program.processId()));
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000) && program.exitCode() == 0;

    std::printf("%d ports, a request every %d ms each, %.0f s: %lld replies, %d unanswered\n",
                kPorts, kPeriodMs, seconds, static_cast<long long>(trips.size()), unanswered);
    std::printf("program CPU %.2f %% of a core, RSS %.1f MB; round trip median %.2f ms, p99 %.2f "
                "ms, max %.2f ms (gap time 10 ms)\n",
                cpu * 100, double(rss) / 1024, percentile(trips, 0.5), percentile(trips, 0.99),
                percentile(trips, 1.0));
    benchResult("headless.sim.cpu", cpu * 100, "%");
    benchResult("headless.sim.rtt_median", percentile(trips, 0.5), "ms");
    benchResult("headless.sim.rtt_p99", percentile(trips, 0.99), "ms");
    benchResult("headless.sim.rtt_max", percentile(trips, 1.0), "ms");
    benchResult("headless.sim.replies", double(trips.size()), "frames");
    benchResult("headless.sim.unanswered", unanswered, "frames");
    benchResult("headless.sim.rss", double(rss), "kB");
    if (!ended)
        std::fprintf(stderr, "sim: the program did not end with status 0 on SIGTERM\n");
    return ended;
}

// Wall time of one --replay run over frames, in seconds; -1 when it failed.
double replayOnce(const QString &programPath, const SimFolder &folder, const QString &frames)
{
    QProcess program;
    prepare(program, folder);
    program.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer wall;
    wall.start();
    program.start(programPath, {QStringLiteral("--replay"), frames, QStringLiteral("--list"),
                                QStringLiteral("sim")});
    if (!program.waitForFinished(600000) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0)
        return -1;
    return double(wall.nsecsElapsed()) / 1e9;
}

bool replay(const QString &programPath)
{
    const int frames = benchQuick() ? 20000 : 200000;
    SimFolder folder;
    if (!folder.write(0))
        return false;
    QByteArray many;
    for (int i = 0; i < frames; ++i)
        many += request(i & 0xffff).toHex(' ') + '\n';
    if (!folder.put(QStringLiteral("many.hex"), many) ||
        !folder.put(QStringLiteral("one.hex"), request(0).toHex(' ') + '\n'))
        return false;
    QList<double> fps;
    QList<double> startups;
    for (int run = 0; run < 3; ++run) {
        const double one = replayOnce(programPath, folder, QStringLiteral("one.hex"));
        const double all = replayOnce(programPath, folder, QStringLiteral("many.hex"));
        if (one < 0 || all < 0) {
            std::fprintf(stderr, "replay: the program failed\n");
            return false;
        }
        startups.append(one * 1000);
        fps.append(double(frames - 1) / (all - one));
    }
    std::printf("--replay of %d frames through the script rule: %.0f frames/s (median of 3; "
                "start-up %.0f ms taken out)\n",
                frames, percentile(fps, 0.5), percentile(startups, 0.5));
    benchResult("headless.replay.fps", percentile(fps, 0.5), "frames/s");
    benchResult("headless.replay.startup", percentile(startups, 0.5), "ms");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    if (!VirtualPorts::enterPrivateNamespace(&error)) {
        std::fprintf(stderr, "bench_headless: %s\n", qPrintable(error));
        return 1;
    }
    QCoreApplication app(argc, argv);
    QString programPath = qEnvironmentVariable("VL_PROGRAM", QStringLiteral("build/varnaline"));
    QStringList parts;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == u"sim" || arg == u"replay")
            parts.append(arg);
        else
            programPath = arg;
    }
    if (parts.isEmpty())
        parts = {QStringLiteral("sim"), QStringLiteral("replay")};
    programPath = QFileInfo(programPath).absoluteFilePath();
    bool ok = true;
    if (parts.contains(u"sim"))
        ok = sim(programPath) && ok;
    if (parts.contains(u"replay"))
        ok = replay(programPath) && ok;
    return ok ? 0 : 1;
}
