// Sending a big file from the send side: a 500 MB file (100 MB with VL_BENCH_QUICK) through a
// virtual port whose device reads as fast as it can, in a shown terminal tab; first echoed in
// hex and recorded to the receive file, then echoed in hex without recording, then without
// echo. Prints how fast the window answers key presses meanwhile, the resident memory above
// idle at its peak, the time taken, and whether the byte counter matches the file.
//
//   bench_file_send [echo] [view] [plain]    (all without arguments)

#include "bench_support.h"
#include "bench_typist.h"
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
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Pumps the event loop until the deadline, waking at least every 5 ms, so timers and queued work
// run while the main thread waits.
void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Writes one 1 MiB patterned block repeatedly and trims the last write to what remains. For
// example, 1.5 MiB is written as 1 MiB then 0.5 MiB. Returns false if the open or any write fails.
bool writeBigFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + 7) & 0xff);
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

void sendOnce(VirtualPorts &ports, const QTemporaryDir &dir, const QString &path, qint64 total,
              bool echo, bool record)
{
    // Echo sets hex receive and show-send together. Recording is only on for the "echo" run.
    // Replacing the manager's list leaves this entry as the only one.
    auto com = std::make_shared<Com>(VirtualPorts::portName(0));
    com->options.sendFile = true;
    com->options.sendFileName = path;
    com->options.recvHex = echo;
    com->options.showSend = echo;
    com->options.recvSave = record;
    com->options.recvFileName = dir.filePath(QStringLiteral("S_%S.log"));
    com->comState.shown = true;
    ComManager::instance().coms = {com};
    if (!com->doConnect()) {
        std::printf("connect failed\n");
        return;
    }
    QWidget window;
    window.resize(1000, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *right = new PnlRight();
    layout->addWidget(right);
    window.show();
    // Gives the right panel time to build the shown entry's tab before it is looked up.
    runFor(300);
    // `value(0)` gives an item with a null panel when there is no tab, which the next check
    // catches.
    PnlCom *panel = right->showComs().value(0).panel;
    if (!panel) {
        std::printf("no tab\n");
        return;
    }

    // Idle memory is taken with the window already up, so the peak measures the send alone. The
    // sampler polls resident memory every 10 ms and keeps the maximum.
    const long idleKb = benchRssKb();
    std::atomic<long> peakKb = idleKb;
    std::atomic<bool> stop = false;
    std::thread sampler([&] {
        while (!stop) {
            peakKb = std::max(peakKb.load(), benchRssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::atomic<qint64> received = 0;
    // Plays the device: it drains the peer in reads of up to 1 MiB with a 200 ms wait. It stops
    // once the whole file has arrived or `stop` is set.
    std::thread device([&] {
        while (!stop && received < total)
            received += ports.readPeer(0, 1 << 20, 200).size();
    });
    // Types into the send box during the send and records how long each key press takes to be
    // handled.
    BenchTypist typist(panel->sendSide()->sendBox());
    QElapsedTimer wall;
    wall.start();
    com->doSendFile();
    // Waits up to 15 minutes for both the send to finish and the device to receive every byte.
    QDeadlineTimer deadline(900000);
    while ((com->isSendingFile() || received < total) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    runFor(200); // the last completions and their echo
    const double seconds = wall.elapsed() / 1000.0;
    // The typist stops first. Then `stop` ends both threads before they are joined.
    typist.stop();
    stop = true;
    device.join();
    sampler.join();

    const double peakMb = double(peakKb - idleKb) / 1024.0;
    const QList<double> &latency = typist.latency();
    std::printf("file send, %lld MB, %s, tab shown: %.1f s (%.1f MB/s); device got %lld bytes, "
                "counted %lld\n",
                static_cast<long long>(total >> 20),
                record ? "hex echo recorded" : echo ? "hex echo not recorded" : "no echo", seconds,
                double(total) / (1 << 20) / seconds,
                static_cast<long long>(received.load()),
                static_cast<long long>(com->comState.sendCount));
    std::printf("  resident memory: idle %.1f MB, peak %.1f MB above idle\n", idleKb / 1024.0,
                peakMb);
    std::printf("  input latency ms: median %.2f p99 %.2f max %.2f (%lld key presses)\n",
                BenchTypist::percentile(latency, 0.5), BenchTypist::percentile(latency, 0.99),
                BenchTypist::percentile(latency, 1.0), static_cast<long long>(latency.size()));
    // The result key follows the mode: recorded echo gives "echo", echo only gives "view", and no
    // echo gives "plain". These match the command-line part names.
    const std::string key = record ? "file_send.echo" : echo ? "file_send.view" : "file_send.plain";
    benchResult("file_send.mb", double(total >> 20), "MB");
    benchResult(key + ".seconds", seconds, "s");
    benchResult(key + ".rss_above_idle", peakMb, "MB");
    benchResult(key + ".input_p99", BenchTypist::percentile(latency, 0.99), "ms");
    benchResult(key + ".input_max", BenchTypist::percentile(latency, 1.0), "ms");
    // Zero when the send counter equals the file size.
    benchResult(key + ".count_error", double(com->comState.sendCount - total), "bytes");
    com->doDisconnect();
    if (const std::optional<QString> recorded = com->recvFilePath())
        QFile::remove(*recorded); // gigabytes of hex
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
    // Selects the offscreen platform so windows need no display. It is set before the application
    // object reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));
    VlApplication app(argc, argv);
    Managers managers;
    QTemporaryDir dir;
    // The work path points at the temporary folder, with its `mdata` subfolder created first.
    QDir(dir.path()).mkpath(QStringLiteral("mdata"));
    MConfig::instance().workPath = dir.path();
    for (int i = 0; i < QuickCmdManager::kMinSlots; ++i)
        QuickCmdManager::instance().cmds.append(std::make_shared<QuickCmd>());
    VirtualPorts ports;
    if (!ports.create(1, &error)) {
        std::printf("virtual ports: %s\n", qPrintable(error));
        return 1;
    }

    // 100 or 500 MiB, by shifting megabytes into bytes.
    const qint64 total = (benchQuick() ? 100LL : 500LL) << 20;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    if (!writeBigFile(path, total)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    // Parts run in the order echo, view, plain. With no arguments all three run. Names other than
    // these three run nothing.
    const QStringList parts = app.arguments().mid(1);
    for (const char *part : {"echo", "view", "plain"}) {
        if (parts.isEmpty() || parts.contains(QLatin1String(part)))
            sendOnce(ports, dir, path, total, part != std::string_view("plain"),
                     part == std::string_view("echo"));
    }
    return 0;
}
