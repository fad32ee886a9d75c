// Script auto-reply rules: parse() on QuickJS, its return values, state, limits, caching.

#include "support/fake_reply_host.h"
#include "support/log_capture.h"
#include "support/trace_capture.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/js_engine.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using Replies = QList<QList<int>>;

// Qt Test suite that drives script-type AutoReply rules and AutoReplyList through FakeReplyHost.
// It checks the reply lists, the state text left in host.vars, host.logs, and the trace and log
// captures. Each slot builds its own host and rules, so tests share only the temporary-directory
// fixture and the file counter.
class TestAutoReplyScript : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    // Runs before every test function and every data row, so each one gets a fresh temporary
    // directory. Replacing the unique_ptr destroys the previous QTemporaryDir, which removes its
    // files.
    void init();

    void arrayReply();
    void objectReplyWithLogAndState();
    void stateTextsStayTexts();
    void stateRunsThroughRulesInOrder();
    void noReply_data();
    void noReply();
    void wrongShapeFailsTheFrame_data();
    void wrongShapeFailsTheFrame();
    void javaScriptError_data();
    void javaScriptError();
    void endlessLoopIsStopped_data();
    void endlessLoopIsStopped();
    void memoryLimitStopsRunawayScript();
    void memoryLimitHitAgainAndAgain_data();
    void memoryLimitHitAgainAndAgain();
    void deepRecursionIsAnError();
    void globalsKeepTheirValues();
    void topLevelLetAndConstOnLaterRuns();
    void scriptFileReadOnceUntilPathSet();
    void missingFileLookedForAgain();
    void runtimePerRule();

private:
    // Writes code to name inside the current temporary directory and returns the full path. An
    // existing file is truncated and overwritten, which the caching tests rely on to change a
    // script under a path the rule already knows.
    QString write(const QString &name, const QByteArray &code);
    // Makes a Script-type rule backed by a fresh file, so two rules in one test never share a
    // file; for example, the third call writes rule3.js.
    std::shared_ptr<AutoReply> scriptRule(const QByteArray &code);

    // Recreated by init() for each test, so files written by one test or data row are not seen by
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counter for the file names made by scriptRule. It is never reset, so names keep rising
    // across tests, which is harmless because each test has its own directory.
    int m_files = 0;
};

void TestAutoReplyScript::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here stops the test before any rule is written into an unusable directory.
    QVERIFY(m_dir->isValid());
}

QString TestAutoReplyScript::write(const QString &name, const QByteArray &code)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // qFatal ends the whole process rather than failing one test, because QVERIFY can only return
    // from a void function and write() returns a path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(code);
    return path;
}

std::shared_ptr<AutoReply> TestAutoReplyScript::scriptRule(const QByteArray &code)
{
    // Pre-increment makes the first file rule1.js.
    const QString path = write(QStringLiteral("rule%1.js").arg(++m_files), code);
    // Only matchType and sendScriptFile are set; every other field keeps its default from
    // AutoReply::Fields.
    return std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Script, .sendScriptFile = path});
}

// Trace of the first frame "\x01\xff": the script sees [1, 255] and a null state, so it returns
// [6].concat([2, 256]) = [6, 2, 256], and 256 passes through unchanged. On the second run the "{}"
// state is not null, so the script returns [0x15] before it ever looks at the frame.
void TestAutoReplyScript::arrayReply()
{
    FakeReplyHost host;
    AutoReplyList list(QStringLiteral("l"),
                       {scriptRule("function parse(frame, state) {\n"
                                   "  if (state !== null) return [0x15];\n"
                                   "  if (!Array.isArray(frame)) return [0];\n"
                                   "  return [0x06].concat(frame.map(b => b + 1));\n"
                                   "}\n")});
    // The first run receives null; values beyond 255 are handed on as they are.
    QCOMPARE(list.didRecved(QByteArray("\x01\xff", 2), host), (Replies{{6, 2, 256}}));
    // An array reply leaves an empty state, which the next run receives.
    QCOMPARE(host.vars, std::optional<QByteArray>("{}"));
    QCOMPARE(list.didRecved("A", host), (Replies{{0x15}}));
}

// In an object reply, rpl gives the bytes to send, log goes to host.logs, and every other key
// becomes the saved state as JSON. On the second run state.n is 5, state.list[0] is 1 and
// state.m.k is true, so rpl is [5, 1, 1] and n becomes 6.
void TestAutoReplyScript::objectReplyWithLogAndState()
{
    FakeReplyHost host;
    auto rule = scriptRule("function parse(frame, state) {\n"
                           "  if (state === null) return {rpl: [1, 2], log: 'ok', n: 5, list: [1, "
                           "'a'], m: {k: true}};\n"
                           "  return {rpl: [state.n, state.list[0], state.m.k ? 1 : 0], log: "
                           "'second', n: state.n + 1};\n"
                           "}\n");
    // Installed before the first run so that run's "js ret" and "tmpStr:" trace lines are
    // captured.
    TraceCapture traces;
    QCOMPARE(rule->didRecved("x", host), (QList<int>{1, 2}));
    QCOMPARE(host.logs, QStringList{QStringLiteral("ok")});
    // rpl and log are left out of the saved state; only n, list and m remain, in the order the
    // script wrote them.
    QCOMPARE(host.vars, std::optional<QByteArray>(R"({"n":5,"list":[1,"a"],"m":{"k":true}})"));
    QVERIFY(traces.contains(QStringLiteral("js ret: log=ok")));
    QVERIFY(traces.contains(QStringLiteral("tmpStr:")));

    QCOMPARE(rule->didRecved("x", host), (QList<int>{5, 1, 1}));
    QCOMPARE(host.logs, (QStringList{QStringLiteral("ok"), QStringLiteral("second")}));
    // The new state replaces the old one whole: list and m are gone because the second return left
    // them out.
    QCOMPARE(host.vars, std::optional<QByteArray>(R"({"n":6})"));
}

void TestAutoReplyScript::stateTextsStayTexts()
{
    // Texts that look like code or names must come back as the same texts.
    FakeReplyHost host;
    // The first run returns no rpl and a state of tricky texts: quotes, escapes, a NUL, non-Latin
    // characters, plus a float and a null. The second run checks each value strictly, by equality
    // and by type, and returns [1, 1] only if all of them survived the round trip.
    auto rule = scriptRule(
        "function parse(frame, state) {\n"
        "  if (state === null)\n"
        "    return {a: 'x', b: '1+1', c: 'a\"b\\n}c', d: '\\u0000\\u00ff\\u4e2d', e: 2.5, f: "
        "null};\n"
        "  const ok = state.a === 'x' && state.b === '1+1' && state.c === 'a\"b\\n}c'\n"
        "    && state.d === '\\u0000\\u00ff\\u4e2d' && state.e === 2.5 && state.f === null;\n"
        "  return {rpl: [ok ? 1 : 0, typeof state.b === 'string' ? 1 : 0], keep: state.d};\n"
        "}\n");
    // An object without rpl gives an empty reply but still stores its keys as state.
    QVERIFY(rule->didRecved("x", host).isEmpty());
    QVERIFY(host.vars);
    // Parsed with nlohmann rather than compared as text, so how the stored state chooses to escape
    // characters does not matter.
    const auto state = nlohmann::ordered_json::parse(host.vars->toStdString());
    QCOMPARE(state["b"].get<std::string>(), std::string("1+1"));
    // The NUL must survive the round trip. QStringLiteral keeps it because its length comes from
    // the literal's size, not from a terminator.
    QCOMPARE(QString::fromStdString(state["d"].get<std::string>()),
             QStringLiteral("\0\u00ff\u4e2d"));
    QVERIFY(state["f"].is_null());
    // Both the equality check and the typeof check pass, giving [1, 1]; keep is stored but not
    // checked.
    QCOMPARE(rule->didRecved("x", host), (QList<int>{1, 1}));
}

void TestAutoReplyScript::stateRunsThroughRulesInOrder()
{
    FakeReplyHost host;
    // State flows from one script rule to the next within a frame, and on to the next frame. Frame
    // one: the first rule sees null, sends [0] and saves {a:1}; the Any rule sends 'P'; the third
    // rule reads a=1, sends [11] and saves {b:7}. Frame two: the first rule reads b=7 and sends
    // [7].
    AutoReplyList list(
        QStringLiteral("l"),
        {scriptRule("function parse(f, s) { return {rpl: [s === null ? 0 : s.b], a: 1}; }"),
         std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Any,
                                                       .sendStr = QStringLiteral("P")}),
         scriptRule("function parse(f, s) { return {rpl: [s.a + 10], b: 7}; }")});
    QCOMPARE(list.didRecved("x", host), (Replies{{0}, {'P'}, {11}}));
    // Only the last script's keys remain, because each object reply replaces the state.
    QCOMPARE(host.vars, std::optional<QByteArray>(R"({"b":7})"));
    QCOMPARE(list.didRecved("x", host), (Replies{{7}, {'P'}, {11}}));
}

// Rows are return values that give no reply and no log. Returns that are not an array and not an
// object with rpl, an empty rpl, a Promise or a function all leave "{}" as the state. An object
// without rpl keeps its keys, and a key whose value is undefined is dropped, giving {"n":1}.
void TestAutoReplyScript::noReply_data()
{
    QTest::addColumn<QByteArray>("returned");
    QTest::addColumn<QByteArray>("state");
    // Each value's text doubles as its row name.
    for (const char *value : {"undefined", "null", "5", "'01 02'", "true", "[]", "{rpl: []}",
                              "Promise.resolve([1])", "function () { return [1]; }"})
        QTest::newRow(value) << QByteArray(value) << QByteArray("{}");
    QTest::newRow("object without rpl")
        << QByteArray("{n: 1, u: undefined}") << QByteArray(R"({"n":1})");
    QTest::newRow("rpl undefined") << QByteArray("{rpl: undefined}") << QByteArray("{}");
}

void TestAutoReplyScript::noReply()
{
    QFETCH(QByteArray, returned);
    QFETCH(QByteArray, state);
    FakeReplyHost host;
    // Starting from {"old":1} shows that each row replaces the old state rather than keeping it,
    // even when nothing is sent.
    host.vars = QByteArray(R"({"old":1})");
    LogCapture log;
    // The row text is spliced in as the return expression.
    auto rule = scriptRule("function parse(f, s) { return " + returned + "; }");
    QVERIFY(rule->didRecved("x", host).isEmpty());
    QCOMPARE(host.vars, std::optional<QByteArray>(state));
    QVERIFY(host.logs.isEmpty());
    // No log lines either: these are accepted answers, not failures.
    QVERIFY(log.lines().isEmpty());
}

// Rows whose shape is wrong: a log that is not text, a null log or rpl, an rpl that is not an
// array, or array items that are not whole numbers. The last group includes Infinity, NaN, a tiny
// fraction, and -1e300 / 1e-300, which overflows to -Infinity.
void TestAutoReplyScript::wrongShapeFailsTheFrame_data()
{
    QTest::addColumn<QByteArray>("returned");
    for (const char *value :
         {"{log: 5, rpl: [1]}", "{log: null}", "{rpl: null}", "{rpl: '01'}", "{rpl: {0: 1}}",
          "{rpl: [1, 1.5]}", "{rpl: [1, true]}", "[1, '2']", "[1, null]", "[2.5]", "[1, undefined]",
          "[Infinity]", "[-1e300 / 1e-300]", "[1.5e-300]", "{log: 'fine', rpl: [NaN]}"})
        QTest::newRow(value) << QByteArray(value);
}

void TestAutoReplyScript::wrongShapeFailsTheFrame()
{
    QFETCH(QByteArray, returned);
    FakeReplyHost host;
    // The script rule sits between two Any rules to show that a bad shape fails the whole frame,
    // so even 'P' from the rule before it is not sent.
    AutoReplyList list(
        QStringLiteral("l"),
        {std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Any,
                                                       .sendStr = QStringLiteral("P")}),
         scriptRule("function parse(f, s) { return " + returned + "; }"),
         std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Any,
                                                       .sendStr = QStringLiteral("Q")})});
    // Called directly, didRecved lets the failure escape as a VlError.
    QVERIFY_THROWS_EXCEPTION(VlError, list.didRecved("x", host));

    // Through the error capture the frame gives one "MDATA" line and nothing to send.
    LogCapture log;
    // Seeded with {-1} so the check can tell that the assignment never happened: didRecved threw,
    // and ErrorCapture::run kept the exception from leaving.
    Replies replies{{-1}};
    ErrorCapture::run([&] { replies = list.didRecved("x", host); });
    QCOMPARE(replies, Replies{{-1}});
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    // The log key, even 'fine' in the NaN row, does not reach the host when the frame fails.
    QVERIFY(host.logs.isEmpty());
}

// Rows where the script fails in JavaScript or cannot be turned into state; each row gives the
// text expected among the trace lines.
void TestAutoReplyScript::javaScriptError_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("trace");
    QTest::newRow("syntax error") << QByteArray("function parse(f {\n  return [1];\n}\n")
                                  << QStringLiteral("SyntaxError");
    QTest::newRow("exception") << QByteArray("function parse(f) {\n  throw new Error('boom');\n}\n")
                               << QStringLiteral("Error: boom\n    at parse");
    QTest::newRow("thrown text") << QByteArray("function parse(f) { throw 'plain'; }")
                                 << QStringLiteral("plain");
    QTest::newRow("no parse") << QByteArray("var x = 1;\n") << QStringLiteral("no function parse");
    QTest::newRow("parse not a function")
        << QByteArray("var parse = [1];") << QStringLiteral("no function parse");
    QTest::newRow("top level throws")
        << QByteArray("null.x;\nfunction parse() { return [1]; }") << QStringLiteral("TypeError");
    // A cycle in the returned object is reported as nested too deeply instead of being followed
    // forever.
    QTest::newRow("object holding itself")
        << QByteArray("function parse() { var o = {}; o.self = o; return {rpl: [1], o: o}; }")
        << QStringLiteral("nested too deeply");
    QTest::newRow("throwing getter")
        << QByteArray("function parse() { return {get rpl() { throw new Error('getter'); }}; }")
        << QStringLiteral("Error: getter");
    // Its traps could run for any time inside the engine, out of reach of the time limit.
    QTest::newRow("proxy with 20000 keys")
        << QByteArray("var keys = [];\nfor (var i = 0; i < 20000; i++) keys.push('k' + i);\n"
                      "function parse() {\n"
                      "  return {rpl: [1], p: new Proxy({}, {ownKeys: function () { return keys; "
                      "}})};\n}\n")
        << QStringLiteral("holds a Proxy");
}

// Unlike a wrong shape, a JavaScript failure drops only the script rule's own reply. The list
// still sends 'P' from the next rule, and the failure goes to the traces, not to the log.
void TestAutoReplyScript::javaScriptError()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, trace);
    FakeReplyHost host;
    host.vars = QByteArray(R"({"old":1})");
    AutoReplyList list(QStringLiteral("l"),
                       {scriptRule(code), std::make_shared<AutoReply>(AutoReply::Fields{
                                              .matchType = AutoReply::MatchType::Any,
                                              .sendStr = QStringLiteral("P")})});
    LogCapture log;
    TraceCapture traces;
    QCOMPARE(list.didRecved("x", host), Replies{{'P'}});
    // On failure, both checks print every captured trace line to show what was traced instead.
    QVERIFY2(traces.contains(QStringLiteral("tmpStr:")), qPrintable(traces.lines.join('\n')));
    QVERIFY2(traces.contains(trace), qPrintable(traces.lines.join('\n')));
    QVERIFY(log.lines().isEmpty());
    // A failed run leaves the entry's state as it was.
    QCOMPARE(host.vars, std::optional<QByteArray>(R"({"old":1})"));
}

// Four places a script can spin forever: inside parse, in a loop that catches the stop and
// retries, at top level, and in a promise job queued after parse has returned.
void TestAutoReplyScript::endlessLoopIsStopped_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("loop in parse")
        << QByteArray("function parse(f) { if (f[0] === 0xff) for (;;) {} return [f[0]]; }");
    QTest::newRow("loop caught by try")
        << QByteArray("function parse(f) {\n"
                      "  if (f[0] === 0xff) { for (;;) { try { for (;;) {} } catch (e) {} } }\n"
                      "  return [f[0]];\n}\n");
    // On the first run the hoisted var is still undefined, so spin becomes true and the loop runs
    // until it is stopped. On later runs the global already holds true, so spin becomes false and
    // parse is reached.
    QTest::newRow("loop at top level") << QByteArray("var spin = typeof spin === 'undefined';\n"
                                                     "while (spin) {}\n"
                                                     "function parse(f) { return [f[0]]; }\n");
    QTest::newRow("loop in promise job")
        << QByteArray("function parse(f) {\n"
                      "  if (f[0] === 0xff) Promise.resolve().then(() => { for (;;) {} });\n"
                      "  return [f[0]];\n}\n");
}

void TestAutoReplyScript::endlessLoopIsStopped()
{
    QFETCH(QByteArray, code);
    FakeReplyHost host;
    auto rule = scriptRule(code);
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    // Only the byte 0xff triggers the loop in each row; other bytes are echoed back.
    const QList<int> reply = rule->didRecved(QByteArray("\xff", 1), host);
    // Stopped at the time limit of about a second, not left running.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    if (QTest::currentDataTag() == QLatin1String("loop in promise job")) {
        // The reply is already made; the job that spins is stopped afterwards.
        QCOMPARE(reply, QList<int>{0xff});
        QVERIFY(log.lines().isEmpty());
    } else {
        QVERIFY(reply.isEmpty());
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
        // The first log line is expected to be the single MDATA line counted above.
        QVERIFY(log.lines()[0].contains(QStringLiteral("stopped after 1000 ms")));
    }
    // The rule answers again afterwards.
    QCOMPARE(rule->didRecved("\x01", host), QList<int>{1});
    QCOMPARE(rule->didRecved("\x02", host), QList<int>{2});
}

// The script keeps adding arrays of 100000 items until the engine's memory limit stops it. The
// error appears in the traces, one MDATA line is logged, and the next frame is answered normally.
void TestAutoReplyScript::memoryLimitStopsRunawayScript()
{
    FakeReplyHost host;
    auto rule = scriptRule("function parse(f) {\n"
                           "  if (f[0] === 0xff) {\n"
                           "    const hoard = [];\n"
                           "    for (;;) hoard.push(new Array(100000).fill(f[0]));\n"
                           "  }\n"
                           "  return [f[0]];\n"
                           "}\n");
    LogCapture log;
    TraceCapture traces;
    QVERIFY(rule->didRecved(QByteArray("\xff", 1), host).isEmpty());
    QVERIFY(traces.contains(QStringLiteral("out of memory")));
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    QCOMPARE(rule->didRecved("\x05", host), QList<int>{5});
}

void TestAutoReplyScript::memoryLimitHitAgainAndAgain_data()
{
    QTest::addColumn<QByteArray>("hoard");
    // Small steps reach the limit with little room left for the error the engine makes;
    // big steps overshoot it in one allocation.
    QTest::newRow("small objects") << QByteArray("for (;;) keep.push({x: 1, y: 2, z: 3});");
    QTest::newRow("short arrays") << QByteArray("for (;;) keep.push([f[0], f[0], f[0]]);");
    // The text doubles at each step, so each allocation is twice the size of the one before.
    QTest::newRow("growing text") << QByteArray("var t = 'x'; for (;;) { t += t; keep.push(t); }");
    QTest::newRow("big arrays") << QByteArray("for (;;) keep.push(new Array(100000).fill(f[0]));");
    QTest::newRow("one huge buffer") << QByteArray("keep.push(new ArrayBuffer(0x7fffffff));");
}

void TestAutoReplyScript::memoryLimitHitAgainAndAgain()
{
    // The same engine meets its memory limit many times in a row, each time in the middle
    // of the script's own allocations, and still answers the frames between.
    QFETCH(QByteArray, hoard);
    FakeReplyHost host;
    auto rule = scriptRule("function parse(f) {\n"
                           "  if (f[0] === 0xff) {\n"
                           "    var keep = [];\n    " +
                           hoard +
                           "\n  }\n"
                           "  return [f[0]];\n"
                           "}\n");
    LogCapture log;
    TraceCapture traces;
    // Six rounds alternate a frame that hits the limit with a normal frame whose byte i+1 must
    // come back; round 0, for example, sends 1 and expects [1].
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rule->didRecved(QByteArray("\xff", 1), host).isEmpty());
        QCOMPARE(rule->didRecved(QByteArray(1, char(i + 1)), host), QList<int>{i + 1});
    }
    // Each stop is logged once; a slow build (sanitizers) may meet the time limit first.
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 6);
    // Every log line must name one of the two ways a run is stopped.
    for (const QString &line : log.lines())
        QVERIFY2(line.contains(QStringLiteral("out of memory")) ||
                     line.contains(QStringLiteral("stopped after 1000 ms")),
                 qPrintable(line));
}

void TestAutoReplyScript::deepRecursionIsAnError()
{
    FakeReplyHost host;
    // down() recurses with no base case, so the engine's stack check fails the frame. The trace
    // mentions a stack overflow, and the next frame takes the [2] branch normally.
    auto rule = scriptRule("function down(n) { return down(n + 1) + 1; }\n"
                           "function parse(f) { return f[0] === 1 ? [down(0)] : [2]; }\n");
    TraceCapture traces;
    QVERIFY(rule->didRecved("\x01", host).isEmpty());
    QVERIFY(traces.contains(QStringLiteral("stack overflow")));
    QCOMPARE(rule->didRecved("\x03", host), QList<int>{2});
}

void TestAutoReplyScript::globalsKeepTheirValues()
{
    // The whole script runs for every frame: what its top level sets is set again, other
    // globals keep their values.
    FakeReplyHost host;
    // Trace: fresh is set back to 0 by its var statement on each run, so it is always 1. kept has
    // no initializer, so it keeps counting. total is set only while undefined, so it goes 101,
    // 102, 103.
    auto rule = scriptRule("var fresh = 0;\n"
                           "var kept;\n"
                           "if (typeof total === 'undefined') total = 100;\n"
                           "function parse(f) { fresh++; kept = (kept || 0) + 1; total++;\n"
                           "  return [fresh, kept, total]; }");
    QCOMPARE(rule->didRecved("x", host), (QList<int>{1, 1, 101}));
    QCOMPARE(rule->didRecved("x", host), (QList<int>{1, 2, 102}));
    QCOMPARE(rule->didRecved("x", host), (QList<int>{1, 3, 103}));
}

void TestAutoReplyScript::topLevelLetAndConstOnLaterRuns()
{
    // A top-level let, const or class cannot be declared twice in one context: later runs
    // keep the first run's bindings and call its parse.
    FakeReplyHost host;
    auto rule =
        scriptRule("const table = [5, 6];\n"
                   "let count = 0;\n"
                   "class Frame { constructor(b) { this.b = b; } }\n"
                   "function parse(f) { count++; return [table[0], count, new Frame(f[0]).b]; }");
    QCOMPARE(rule->didRecved("\x09", host), (QList<int>{5, 1, 9}));
    // count reaching 2 shows that the first run's let binding was kept rather than set back to 0.
    QCOMPARE(rule->didRecved("\x08", host), (QList<int>{5, 2, 8}));
}

void TestAutoReplyScript::scriptFileReadOnceUntilPathSet()
{
    FakeReplyHost host;
    // The rule reads its file on the first run and keeps using that text until setSendScriptFile
    // is called, even when the call passes the same path.
    const QString path = write(QStringLiteral("cached.js"), "function parse() { return [1]; }");
    AutoReply rule(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Script, .sendScriptFile = path});
    QCOMPARE(rule.didRecved("x", host), QList<int>{1});

    write(QStringLiteral("cached.js"), "function parse() { return [2]; }");
    // Still 1: the edited file has not been read again yet.
    QCOMPARE(rule.didRecved("x", host), QList<int>{1});
    rule.setSendScriptFile(path);
    QCOMPARE(rule.didRecved("x", host), QList<int>{2});

    // Overwriting the rule by copy reads the file again and keeps its runtime.
    write(QStringLiteral("cached.js"), "function parse() { return [3]; }");
    JsEngine *runtime = rule.jsRuntime();
    QVERIFY(runtime);
    // from() makes a separate rule; copy() then writes its fields back into the original.
    const auto edited = AutoReply::from(rule);
    rule.copy(*edited);
    QCOMPARE(rule.didRecved("x", host), QList<int>{3});
    // The runtime pointer is unchanged, so the rule's engine survives copy() even though the
    // script text is read again.
    QCOMPARE(rule.jsRuntime(), runtime);
}

void TestAutoReplyScript::missingFileLookedForAgain()
{
    FakeReplyHost host;
    // The file does not exist yet. The run gives no reply and a trace naming the path, and the
    // failed read is not remembered, so writing the file lets the next run answer.
    const QString path = m_dir->filePath(QStringLiteral("later.js"));
    AutoReply rule(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Script, .sendScriptFile = path});
    TraceCapture traces;
    QVERIFY(rule.didRecved("x", host).isEmpty());
    QVERIFY(traces.contains(QStringLiteral("tmpStr:")));
    QVERIFY(traces.contains(path));

    write(QStringLiteral("later.js"), "function parse() { return [4]; }");
    QCOMPARE(rule.didRecved("x", host), QList<int>{4});

    // An empty path or a non-script type gives no reply without touching the state.
    FakeReplyHost other;
    rule.setSendScriptFile(QString());
    // With an empty path, getActSendJsScript gives a false result and leaves other.vars unset.
    QVERIFY(!rule.getActSendJsScript("x", other));
    QVERIFY(!other.vars);
}

void TestAutoReplyScript::runtimePerRule()
{
    FakeReplyHost host;
    // The undefined check makes n start at 0 only in a context that has not seen it, so each rule
    // counts on its own.
    const QByteArray code = "if (typeof n === 'undefined') n = 0;\n"
                            "function parse() { n++; return [n]; }";
    auto first = scriptRule(code);
    auto second = scriptRule(code);
    QCOMPARE(first->didRecved("x", host), QList<int>{1});
    QCOMPARE(first->didRecved("x", host), QList<int>{2});
    QCOMPARE(second->didRecved("x", host), QList<int>{1});
    QVERIFY(first->jsRuntime() != second->jsRuntime());
    // A copy made for editing starts with no runtime and empty globals.
    const auto fresh = AutoReply::from(*first);
    QCOMPARE(fresh->jsRuntime(), nullptr);
    // The copy counts from 1 again because its globals start empty.
    QCOMPARE(fresh->didRecved("x", host), QList<int>{1});
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for the
// class defined in this .cpp.
QTEST_GUILESS_MAIN(TestAutoReplyScript)
#include "tst_auto_reply_script.moc"
