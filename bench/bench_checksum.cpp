// Cost of a frame's check as a port pays it per frame: appending one to a send (the lookup of
// the algorithm by name, the value over the range, the bytes appended to a copy of the frame)
// and verifying a received frame's trailing check, for the sums and the CRCs of the catalogue
// at frame sizes from a Modbus request to a kilobyte; and finding which algorithms a selected
// frame matches (the field view, all algorithms in both byte orders). Prints the median time per
// frame of blocks of frames, and the CRCs' throughput on long frames.

#include "bench_support.h"
#include "vl_lib/check/checksum_catalogue.h"
#include "vl_lib/check/frame_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray frameOf(qsizetype size)
{
    QByteArray frame(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        frame[i] = static_cast<char>((i * 37 + 11) & 0xff);
    return frame;
}

// Median nanoseconds per call of one() over blocks of calls; sink keeps the results alive.
double timePerCall(int blocks, int perBlock, const std::function<qsizetype()> &one)
{
    qsizetype sink = 0;
    for (int i = 0; i < perBlock; ++i) // warm-up
        sink += one();
    std::vector<double> ns;
    for (int b = 0; b < blocks; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < perBlock; ++i)
            sink += one();
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                     perBlock);
    }
    if (sink == -1)
        std::printf("(unreachable)\n");
    return median(ns);
}

std::string keyOf(const QString &name)
{
    std::string key = name.toLower().toStdString();
    std::replace(key.begin(), key.end(), '/', '_');
    return key;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int blocks = benchQuick() ? 11 : 51;
    const QList<QString> names{QStringLiteral("SUM8"),
                               QStringLiteral("XOR8"),
                               QStringLiteral("CRC-8/MAXIM-DOW"),
                               QStringLiteral("CRC-16/MODBUS"),
                               QStringLiteral("CRC-16/XMODEM"),
                               QStringLiteral("CRC-32"),
                               QStringLiteral("CRC-32C")};
    const QList<qsizetype> sizes{6, 64, 256, 1024};

    std::printf("Per frame, median of %d blocks (ns): append / verify\n", blocks);
    std::printf("%-18s", "algorithm");
    for (qsizetype size : sizes)
        std::printf("  %6lld B append  verify", static_cast<long long>(size));
    std::printf("\n");
    for (const QString &name : names) {
        std::vector<std::pair<std::string, double>> results;
        std::string row;
        for (qsizetype size : sizes) {
            const QByteArray frame = frameOf(size);
            const FrameCheck check{name, name.startsWith(QLatin1String("CRC-16/X")), 0, 0};
            const QByteArray sent = check.append(frame).frame;
            const int perBlock = size > 256 ? 200 : 2000;
            const double append =
                timePerCall(blocks, perBlock, [&] { return check.append(frame).frame.size(); });
            const double verify = timePerCall(blocks, perBlock, [&] {
                return qsizetype(check.verify(sent) == FrameCheck::Verdict::Match);
            });
            row += QStringLiteral("  %1 %2")
                       .arg(append, 15, 'f', 0)
                       .arg(verify, 7, 'f', 0)
                       .toStdString();
            const std::string key = "checksum." + keyOf(name) + "." + std::to_string(size);
            results.emplace_back(key + ".append", append);
            results.emplace_back(key + ".verify", verify);
        }
        std::printf("%-18s%s\n", qPrintable(name), row.c_str());
        for (const auto &[key, ns] : results)
            benchResult(key, ns, "ns");
    }

    // Throughput of the value alone on 64 KiB.
    const QByteArray big = frameOf(64 * 1024);
    for (const QString &name : names) {
        const Checksum *algo = ChecksumCatalogue::find(name);
        const double ns = timePerCall(blocks, 4, [&] { return qsizetype(algo->of(big)); });
        const double mbPerS = double(big.size()) / ns * 1e3;
        std::printf("%-18s %8.0f MB/s over 64 KiB\n", qPrintable(name), mbPerS);
        benchResult("checksum." + keyOf(name) + ".throughput", mbPerS, "MB/s");
    }

    // The field view's search over every algorithm and byte order.
    for (qsizetype size : {qsizetype(8), qsizetype(256)}) {
        const QByteArray frame = frameOf(size);
        const double ns =
            timePerCall(blocks, 200, [&] { return FrameCheck::matchesOf(frame).size(); });
        std::printf("matches of a %lld-byte frame: %.0f ns\n", static_cast<long long>(size), ns);
        benchResult("checksum.matches." + std::to_string(size), ns, "ns");
    }
    return 0;
}
