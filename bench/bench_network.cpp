// Network ports through Debian's ser2net on 127.0.0.1, beside the same work on a local
// virtual port: a flood from the device (MB/s, CPU of this program per MB, and ser2net's own),
// and the auto-reply round trip with a 10 ms gap. ser2net serves one virtual port as telnet
// with RFC 2217 and another as raw TCP, in this process's private namespace.
//
// The figures cover the core pipeline without a view (framing, hex display text, receive text,
// bus events), as bench_serial does. The device threads run in this process; their CPU time is
// measured and taken out.
//
//   bench_network    (VL_BENCH_QUICK=1 shortens it)

#include "bench_support.h"
#include "ser2net_server.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLocal = 0;
constexpr int kTelnet = 1;
constexpr int kRaw = 2;

struct Link {
    const char *key;
    const char *what;
    int port;
};

const Link kLinks[] = {{"local", "local virtual port", kLocal},
                       {"rfc2217", "ser2net, RFC 2217", kTelnet},
                       {"raw", "ser2net, raw TCP", kRaw}};

QByteArray payload(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
    return bytes;
}

bool connectCom(Com &com)
{
    std::optional<bool> ok;
    com.doConnectAsync([&ok](const ComDriver::ConnectResult &r) { ok = r.ok; });
    benchRunUntil([&] { return ok.has_value(); }, 10000);
    return ok.value_or(false);
}

void flood(VirtualPorts &ports, const Ser2NetServer &server, const Link &link, const QString &name)
{
    constexpr qint64 mb = 1 << 20;
    const qint64 total = (benchQuick() ? 3 : 10) * mb;
    Com com(name, ComOptions{.gapTime = 10, .recvHex = true});
    if (!connectCom(com)) {
        std::printf("flood %s: connect failed\n", link.what);
        return;
    }
    // A raw TCP connection is up before ser2net has opened the device, which may drop what the
    // device sent meanwhile: a byte through to the device shows that it is open.
    com.doSendBytes(QByteArray(1, '\0'));
    QByteArray sync;
    benchRunUntil([&] { return !(sync += ports.readPeer(link.port, 1, 1)).isEmpty(); }, 5000);
    const QByteArray chunk = payload(64 * 1024);
    std::atomic<double> peerCpu = 0;
    std::atomic<bool> written = false;
    const double serverCpu0 = link.port == kLocal ? 0 : benchCpuOf(server.pid());
    const double cpu0 = benchProcessCpu();
    QElapsedTimer wall;
    wall.start();
    std::thread writer([&] {
        const double start = benchThreadCpu();
        for (qint64 sent = 0; sent < total; sent += chunk.size())
            ports.writePeer(link.port, chunk, 20000);
        peerCpu = benchThreadCpu() - start;
        written = true;
    });
    const bool complete =
        benchRunUntil([&] { return com.comState.recvCount >= total && written; }, 60000);
    writer.join();
    const double cpu = benchProcessCpu() - cpu0 - peerCpu;
    const double seconds = wall.elapsed() / 1000.0;
    const double mbs = double(total) / mb;
    const qint64 lost = total - com.comState.recvCount;
    const double serverCpu = link.port == kLocal ? 0 : benchCpuOf(server.pid()) - serverCpu0;
    std::printf("flood %.0f MB, %s (hex display, receive text): %s in %.2f s, %.1f MB/s, %.1f ms "
                "CPU per MB (device thread %.1f ms per MB taken out), %lld bytes lost",
                mbs, link.what, complete ? "complete" : "INCOMPLETE", seconds, mbs / seconds,
                1000 * cpu / mbs, 1000 * peerCpu / mbs, static_cast<long long>(lost));
    if (link.port != kLocal)
        std::printf("; ser2net %.1f ms CPU per MB", 1000 * serverCpu / mbs);
    std::printf("\n");
    const std::string key = std::string("net.flood.") + link.key;
    benchResult(key + ".throughput", mbs / seconds, "MB/s");
    benchResult(key + ".cpu_per_mb", 1000 * cpu / mbs, "ms/MB");
    benchResult(key + ".lost", double(lost), "bytes");
    if (link.port != kLocal)
        benchResult(key + ".ser2net_cpu_per_mb", 1000 * serverCpu / mbs, "ms/MB");
    com.doDisconnect();
}

// The device sends a frame and waits for the reply, count times, with pauses that vary over
// a gap's length (a fixed pause would keep every frame at the same phase of the gap timer).
std::vector<double> roundTrips(VirtualPorts &ports, int port, int count, std::atomic<bool> &done)
{
    std::vector<double> ms;
    std::minstd_rand pause(7);
    const QByteArray frame("\x01\x03\x00\x10\x00\x02", 6);
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        ports.writePeer(port, frame);
        if (!ports.readPeer(port, 1, 1000).isEmpty())
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + pause() % 10000));
    }
    done = true;
    return ms;
}

void roundTrip(VirtualPorts &ports, const Link &link, const QString &name)
{
    const int frames = benchQuick() ? 100 : 400;
    Com com(name,
            ComOptions{
                .gapTime = 10, .autoReplyEnable = true, .autoReplyName = QStringLiteral("bench")},
            ComManager::instance().services());
    if (!connectCom(com)) {
        std::printf("round trip %s: connect failed\n", link.what);
        return;
    }
    std::atomic<bool> done = false;
    std::vector<double> ms;
    std::thread device([&] { ms = roundTrips(ports, link.port, frames, done); });
    benchRunUntil([&] { return done.load(); }, 120000);
    device.join();
    com.doDisconnect();
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    const double p99 = ms.empty() ? 0 : ms[ms.size() * 99 / 100];
    std::printf("auto-reply round trip, gap 10 ms, %s: median %.2f ms, p99 %.2f ms, %zu of %d "
                "answered\n",
                link.what, median, p99, ms.size(), frames);
    const std::string key = std::string("net.rtt.") + link.key;
    benchResult(key + ".median", median, "ms");
    benchResult(key + ".p99", p99, "ms");
    benchResult(key + ".unanswered", double(frames - int(ms.size())), "frames");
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
    if (!VirtualPorts::shareWithPrograms(&error) || !ports.create(3, &error)) {
        std::fprintf(stderr, "virtual ports: %s\n", qPrintable(error));
        return 1;
    }
    Ser2NetServer server;
    server.serve(VirtualPorts::portName(kTelnet), Ser2NetServer::Protocol::Rfc2217);
    server.serve(VirtualPorts::portName(kRaw), Ser2NetServer::Protocol::RawTcp);
    if (!server.start(&error)) {
        std::fprintf(stderr, "ser2net: %s\n", qPrintable(error));
        return 1;
    }
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("bench"));
    list->autoReply.append(
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                                                      .recvMatch = QStringLiteral("01 03"),
                                                      .recvMatchHex = true,
                                                      .sendStr = QStringLiteral("06"),
                                                      .sendHex = true}));
    AutoReplyManager::instance().lists.append(list);

    const QString names[] = {VirtualPorts::portName(kLocal), server.portName(0),
                             server.portName(1)};
    for (int i = 0; i < 3; ++i)
        flood(ports, server, kLinks[i], names[i]);
    for (int i = 0; i < 3; ++i)
        roundTrip(ports, kLinks[i], names[i]);
    server.stop();
    return 0;
}
