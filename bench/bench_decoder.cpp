// Cost of turning received bytes into display text (TerminalDecoder): a 50 MB flood of
// coloured device log lines in UTF-8 (ESP-IDF style SGR colours, some Chinese, 256 and 24-bit
// colours, tabs) in frames of 4 KiB, decoded with colours on as "UTF-8" and as "字节" (bytes),
// and with everything off as bytes, the way a plain receive view takes them. Prints MB/s and
// CPU seconds per MB of the decoding thread, the median of three alternating rounds each,
// and UTF-8's CPU beside the byte mode's (the aim is at most 1.5 x).

#include "bench_support.h"
#include "vl_lib/text/terminal_decoder.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray floodOf(qsizetype size)
{
    const QList<QByteArray> lines = {
        QString("\x1b[0;32mI (%1) wifi: 已连接到 AP \"lab-2.4G\", rssi=-47, 信道 6\x1b[0m\r\n")
            .toUtf8(),
        QString("\x1b[0;33mW (%1) sensor: 温度 21.5°C 湿度 40%% 读数偏高\x1b[0m\r\n").toUtf8(),
        QByteArray("\x1b[0;32mI (%1) main_task: heap free 183412\tmin 170220\tlargest 110592"
                   "\x1b[0m\r\n"),
        QByteArray("\x1b[1;31mE (%1) uart: rx fifo overflow, dropped 17 bytes\x1b[0m\r\n"),
        QByteArray("\x1b[38;5;208mD (%1) mqtt: publish topic=/dev/42/state qos=1 len=64"
                   "\x1b[0m\r\n"),
        QByteArray("\x1b[38;2;90;160;255mV (%1) ota: block 118/512 crc ok\x1b[0m\r\n"),
    };
    QByteArray flood;
    flood.reserve(size + 256);
    for (int n = 0; flood.size() < size; ++n) {
        QByteArray line = lines.at(n % lines.size());
        flood += line.replace("%1", QByteArray::number(1000 + n * 7));
    }
    flood.truncate(size);
    return flood;
}

struct Round {
    double seconds = 0;
    double cpu = 0;
};

Round decodeAll(const QByteArray &flood, const TerminalDecoder::Options &options, qsizetype *shown)
{
    constexpr qsizetype kFrame = 4096;
    TerminalDecoder decoder(options);
    QElapsedTimer clock;
    const double cpu0 = benchThreadCpu();
    clock.start();
    qsizetype chars = 0;
    for (qsizetype at = 0; at < flood.size(); at += kFrame) {
        const DisplayPiece piece =
            decoder.decode(QByteArrayView(flood).sliced(at, std::min(kFrame, flood.size() - at)));
        chars += piece.text.size() + piece.spans.size();
    }
    chars += decoder.flush().text.size();
    *shown = chars;
    return Round{double(clock.nsecsElapsed()) / 1e9, benchThreadCpu() - cpu0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qsizetype size = benchQuick() ? 10'000'000 : 50'000'000;
    const QByteArray flood = floodOf(size);
    const double mb = double(flood.size()) / 1e6;

    struct Mode {
        const char *key;
        const char *name;
        TerminalDecoder::Options options;
        std::vector<double> seconds;
        std::vector<double> cpu;
    };
    TerminalDecoder::Options utf8;
    utf8.encoding = TextEncoding::Utf8;
    utf8.ansi = true;
    TerminalDecoder::Options bytes;
    bytes.ansi = true;
    std::vector<Mode> modes = {
        {"utf8", "UTF-8, colours on", utf8, {}, {}},
        {"bytes", "bytes, colours on", bytes, {}, {}},
        {"plain", "bytes, everything off", TerminalDecoder::Options(), {}, {}},
    };
    std::printf("Decoding a %.1f MB flood of coloured UTF-8 log lines in 4 KiB frames\n", mb);
    benchResult("decoder.mb", mb, "MB");
    qsizetype sink = 0;
    for (int round = 0; round < 3; ++round) {
        for (Mode &mode : modes) {
            qsizetype shown = 0;
            const Round r = decodeAll(flood, mode.options, &shown);
            sink += shown;
            mode.seconds.push_back(r.seconds);
            mode.cpu.push_back(r.cpu);
        }
    }
    for (const Mode &mode : modes) {
        const double seconds = median(mode.seconds);
        const double cpuPerMb = median(mode.cpu) / mb;
        std::printf("  %-24s %8.1f MB/s  %.5f CPU s/MB\n", mode.name, mb / seconds, cpuPerMb);
        benchResult(std::string("decoder.") + mode.key + ".throughput", mb / seconds, "MB/s");
        benchResult(std::string("decoder.") + mode.key + ".cpu_per_mb", cpuPerMb * 1000, "ms");
    }
    const double ratio = median(modes[0].cpu) / median(modes[1].cpu);
    std::printf("  UTF-8 / bytes CPU (colours on): %.2f x (aim: at most 1.5 x)\n", ratio);
    benchResult("decoder.utf8_over_bytes", ratio, "x");
    return sink > 0 ? 0 : 1;
}
