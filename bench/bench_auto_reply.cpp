// Cost of one received frame through an auto-reply list: 20 plain rules, and one script
// rule running a small framed protocol (length, CRC-16/MODBUS, counter kept in state).
// Prints median and p99 microseconds per frame.

#include "bench_support.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_host.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"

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

// Test double for the host the list calls back into. `vars` is handed out by reference through
// `jsVars()`, so it carries the script's state from one frame to the next and is printed at the
// end. `logs` only counts the script's log saves.
class BenchHost : public AutoReplyHost {
public:
    std::optional<QByteArray> vars;
    int logs = 0;
    std::optional<QByteArray> &jsVars() override { return vars; }
    void doJsLogSave(const QString &) override { ++logs; }
};

// `parse` gets each frame and the previous state object, and returns the new count and errors plus
// an optional reply in `rpl`. A well-formed request gets `7e 03 (0x80|command) count sum` plus
// CRC. A bad CRC gets `7e 01 15 command` plus CRC. A short frame or a wrong length gets no reply.
const char *protocolScript = R"(// Frames: 7e, length, command, payload[length], crc low, crc high.
function crc16(bytes, end) {
  var crc = 0xffff;
  for (var i = 0; i < end; i++) {
    crc ^= bytes[i];
    for (var bit = 0; bit < 8; bit++)
      crc = (crc & 1) ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

function frameWithCrc(body) {
  var crc = crc16(body, body.length);
  return body.concat([crc & 0xff, crc >> 8]);
}

function parse(frame, state) {
  var count = state && typeof state.count === 'number' ? state.count : 0;
  var errors = state && typeof state.errors === 'number' ? state.errors : 0;
  if (frame.length < 5 || frame[0] !== 0x7e)
    return {count: count, errors: errors + 1};
  var length = frame[1];
  if (frame.length !== length + 5)
    return {count: count, errors: errors + 1, log: 'bad length ' + length};
  var crc = crc16(frame, length + 3);
  if ((crc & 0xff) !== frame[length + 3] || (crc >> 8) !== frame[length + 4])
    return {rpl: frameWithCrc([0x7e, 1, 0x15, frame[2]]), count: count, errors: errors + 1};
  count++;
  var sum = 0;
  for (var i = 0; i < length; i++)
    sum = (sum + frame[3 + i]) & 0xff;
  return {
    rpl: frameWithCrc([0x7e, 3, 0x80 | frame[2], count & 0xff, sum]),
    count: count,
    errors: errors,
    last: frame[2]
  };
}
)";

// Same reflected CRC-16 as the script (initial value 0xffff, polynomial 0xa001), so frames built
// here pass its check. The cast to unsigned char keeps bytes of 0x80 and above from sign-extending
// into the high bits.
quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xffff;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

// Example: n = 13 gives length 4 + 13 % 12 = 5 and command 13 % 7 + 1 = 7, with the first payload
// byte (13*31) & 0xff = 0x93. The frame is 5 + 5 = 10 bytes, as the script's `length + 5` test
// expects.
QByteArray requestFrame(int n)
{
    QByteArray frame;
    const int length = 4 + n % 12;
    frame.append(char(0x7e));
    frame.append(char(length));
    frame.append(char(n % 7 + 1));
    for (int i = 0; i < length; ++i)
        frame.append(char((n * 31 + i * 7) & 0xff));
    // The CRC covers the marker, length, command and payload (length + 3 bytes), matching the
    // script's `crc16(frame, length + 3)`.
    const quint16 crc = crc16(frame);
    frame.append(char(crc & 0xff));
    frame.append(char(crc >> 8));
    return frame;
}

// Sorts `micros` in place and needs at least one sample. The median is the upper middle on an even
// count. p99 for 5000 samples is index 4950.
void report(const char *what, const std::string &key, std::vector<double> &micros,
            qsizetype replies)
{
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    std::printf("%-34s frames %6zu  median %8.2f us  p99 %8.2f us  replies %lld\n", what,
                micros.size(), median, p99, static_cast<long long>(replies));
    benchResult(key + ".median", median, "us");
    benchResult(key + ".p99", p99, "us");
}

// The warm-up calls (the first frames/10 values of n) are neither timed nor counted in the
// returned replies. They still run the script, so its state advances before timing starts. Each
// timed call is measured on its own.
qsizetype measure(int frames, const std::function<qsizetype(int)> &one, std::vector<double> &micros)
{
    using Clock = std::chrono::steady_clock;
    qsizetype replies = 0;
    for (int n = 0; n < frames / 10; ++n) // warm-up
        one(n);
    micros.reserve(size_t(frames));
    for (int n = 0; n < frames; ++n) {
        const auto start = Clock::now();
        replies += one(n);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return replies;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The per-frame console traces would dominate the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("vl.trace.debug=false"));

    // 20 plain rules of the four match types; a request frame answers two or three of them.
    AutoReplyList plain(QStringLiteral("plain"));
    // Example: i = 5 gives "7e 09 06", the prefix of every request with n % 12 = 5 and n % 7 = 5.
    // Rules with i % 4 == 2 look for "ff ee" instead. Every third rule sets `sendReturn`.
    for (int i = 0; i < 20; ++i) {
        const QString match = QStringLiteral("7e %1 %2")
                                  .arg(i % 12 + 4, 2, 16, QLatin1Char('0'))
                                  .arg(i % 7 + 1, 2, 16, QLatin1Char('0'));
        plain.autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(i % 4),
                              .recvMatch = i % 4 == 2 ? QStringLiteral("ff ee") : match,
                              .recvMatchHex = true,
                              .sendStr = QStringLiteral("06 %1 0d").arg(i, 2, 16, QLatin1Char('0')),
                              .sendHex = true,
                              .sendReturn = i % 3 == 0}));
    }
    BenchHost host;
    std::vector<QByteArray> requests;
    // Frames are built before timing, and calls cycle through them with n % 256.
    for (int n = 0; n < 256; ++n)
        requests.push_back(requestFrame(n));

    std::vector<double> micros;
    // Quick mode cuts both frame counts to a quarter.
    const int scale = benchQuick() ? 4 : 1;
    qsizetype replies = measure(
        20000 / scale,
        [&](int n) { return plain.didRecved(requests[size_t(n % 256)], host).size(); }, micros);
    report("20 plain rules", "rule.plain", micros, replies);

    // The rule names its script by path, so the text is written to a temporary file and closed
    // before the list is built.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protocol.js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(protocolScript) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    AutoReplyList script(QStringLiteral("script"),
                         {std::make_shared<AutoReply>(AutoReply::Fields{
                             .matchType = AutoReply::MatchType::Script, .sendScriptFile = path})});
    micros.clear();
    const int scriptFrames = 5000 / scale;
    replies = measure(
        scriptFrames,
        [&](int n) { return script.didRecved(requests[size_t(n % 256)], host).size(); }, micros);
    report("1 script rule (CRC protocol)", "rule.script", micros, replies);
    // Every request is well formed: each timed one must be answered.
    benchResult("rule.script.unanswered", double(scriptFrames - replies), "frames");
    // Prints the state bytes the script left in the host. These cover the warm-up frames as well
    // as the timed ones.
    std::printf("script state after the run: %s\n", host.vars ? host.vars->constData() : "none");
    return 0;
}
