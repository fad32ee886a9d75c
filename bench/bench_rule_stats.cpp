// Cost of the per-rule auto-reply figures on the frame path: one received frame through a
// list without counting (AutoReplyList::didRecved as the runner uses it) beside the same
// frame counted as a live port counts it (rule answers, script time, the frame's time and
// the reply-written time of each reply). Blocks of frames with and without counting
// alternate, so both see the same machine; prints the median per-frame time of each and the
// difference, for 20 plain rules and for one script rule.

#include "bench_support.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/eutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class BenchHost : public AutoReplyHost {
public:
    std::optional<QByteArray> vars;
    std::optional<QByteArray> &jsVars() override { return vars; }
    void doJsLogSave(const QString &) override {}
};

const char *kScript = R"(function parse(frame, state) {
  var n = state && state.n ? state.n + 1 : 1;
  var sum = 0;
  for (var i = 0; i < frame.length; i++)
    sum = (sum + frame[i]) & 0xff;
  return {rpl: [0x06, frame[0], sum], n: n};
}
)";

constexpr int kBlock = 64;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median per-frame microseconds of blocks of one(n), the two kinds of blocks alternating.
void compare(const char *what, const std::string &key, int blocks,
             const std::function<void(int)> &plain, const std::function<void(int)> &counted)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> without;
    std::vector<double> with;
    for (int n = 0; n < kBlock * 8; ++n) { // warm-up
        plain(n);
        counted(n);
    }
    for (int b = 0; b < blocks; ++b) {
        for (int kind = 0; kind < 2; ++kind) {
            const std::function<void(int)> &one = (b + kind) % 2 ? counted : plain;
            const auto start = Clock::now();
            for (int n = 0; n < kBlock; ++n)
                one(b * kBlock + n);
            const double us =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kBlock;
            (&one == &counted ? with : without).push_back(us);
        }
    }
    const double a = median(without);
    const double b = median(with);
    const double aim = std::max(0.05 * a, 0.2);
    std::printf("%-22s without %8.3f us  with %8.3f us  difference %+7.3f us (%+.1f %%), "
                "aim within %.3f us: %s\n",
                what, a, b, b - a, 100.0 * (b - a) / a, aim, b - a <= aim ? "met" : "NOT met");
    benchResult(key + ".without", a, "us");
    benchResult(key + ".with", b, "us");
    benchResult(key + ".difference", b - a, "us");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));

    AutoReplyList plain(QStringLiteral("plain"));
    for (int i = 0; i < 20; ++i) {
        plain.autoReply.append(std::make_shared<AutoReply>(AutoReply::Fields{
            .matchType = static_cast<AutoReply::MatchType>(i % 4),
            .recvMatch = QStringLiteral("7e %1").arg(i % 12 + 4, 2, 16, QLatin1Char('0')),
            .recvMatchHex = true,
            .sendStr = QStringLiteral("06 %1 0d").arg(i, 2, 16, QLatin1Char('0')),
            .sendHex = true}));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sum.js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScript) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    AutoReplyList script(QStringLiteral("script"),
                         {std::make_shared<AutoReply>(AutoReply::Fields{
                             .matchType = AutoReply::MatchType::Script, .sendScriptFile = path})});

    std::vector<QByteArray> frames;
    for (int n = 0; n < 256; ++n) {
        QByteArray frame("\x7e");
        frame.append(char(n % 12 + 4));
        frame.append(QByteArray(n % 16 + 2, char(n)));
        frames.push_back(frame);
    }
    BenchHost host;
    RuleStats stats;
    std::size_t sink = 0;
    auto counted = [&](AutoReplyList &list) {
        return [&](int n) {
            // As a live port: the frame's time, the list counted, each reply's write counted.
            const std::int64_t frameAt = RuleStats::now();
            const AutoReplyList::Answer answer = list.answer(frames[std::size_t(n % 256)], host);
            stats.count(answer);
            for (const AutoReplyList::RuleReply &reply : answer.replies) {
                sink += std::size_t(reply.bytes.size());
                stats.didSend(reply.rule, RuleStats::now() - frameAt);
            }
        };
    };
    auto uncounted = [&](AutoReplyList &list) {
        return [&](int n) {
            for (const QList<int> &reply : list.didRecved(frames[std::size_t(n % 256)], host))
                sink += std::size_t(EUtil::lowBytes(reply).size());
        };
    };
    const int scale = benchQuick() ? 4 : 1;
    compare("20 plain rules", "stats.plain", 800 / scale, uncounted(plain), counted(plain));
    compare("1 script rule", "stats.script", 200 / scale, uncounted(script), counted(script));
    std::printf("(%zu reply bytes built)\n", sink);
    return 0;
}
