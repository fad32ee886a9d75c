// The runner that plays frames through auto-reply rules without a port (--replay and the
// script workbench): replies, logs, state and errors per frame, on copies of the rules.

#include "support/fake_reply_host.h"
#include "support/script_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/script_error.h"

#include <QTest>

namespace {

std::shared_ptr<AutoReply> plainRule(AutoReply::MatchType type, const QString &match,
                                     const QString &reply)
{
    AutoReply::Fields fields;
    fields.matchType = type;
    fields.recvMatch = match;
    fields.recvMatchHex = true;
    fields.sendStr = reply;
    fields.sendHex = true;
    return std::make_shared<AutoReply>(fields);
}

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestAutoReplyRunner : public QObject {
    Q_OBJECT

    // The process-wide managers (the error log), for all the tests here.
    Managers m_managers;

private slots:
    void plainRulesAnswerInListOrder();
    void stateAndLogsCarriedFromFrameToFrame();
    void statePassesAlongTheRulesOfAList();
    void scriptErrorNamesRuleLineAndStack();
    void syntaxErrorNamesItsLine();
    void missingScriptFileIsAnError();
    void wrongShapeFailsTheWholeFrame();
    void endlessScriptIsStoppedAndTheNextFrameRuns();
    void runawayFramesNeverSilenceTheRun();
    void meterKeepsCountingAcrossAFailedFrame();
    void runsOnCopiesOfTheRules();
    void resetStartsAfreshAndRereadsTheScript();
    void singleRule();
    void errorTextSplit_data();
    void errorTextSplit();
};

void TestAutoReplyRunner::plainRulesAnswerInListOrder()
{
    AutoReplyList list(QStringLiteral("plain"),
                       {plainRule(AutoReply::MatchType::Head, "01 03", "01 03 02 00 2a"),
                        plainRule(AutoReply::MatchType::Exact, "01 03", "aa"),
                        plainRule(AutoReply::MatchType::Contains, "ff", "ff 02")});
    AutoReplyRunner runner(list);
    const QList<AutoReplyRunner::Result> results =
        runner.run({bytes("010300000000"), bytes("0103"), bytes("00ff00"), bytes("09")});
    QCOMPARE(results.size(), 4);
    QCOMPARE(results[0].replies, QList<QByteArray>{bytes("010302002a")});
    QCOMPARE(results[1].replies, (QList<QByteArray>{bytes("010302002a"), bytes("aa")}));
    QCOMPARE(results[2].replies, QList<QByteArray>{bytes("ff02")});
    QVERIFY(results[3].replies.isEmpty());
    for (const auto &result : results) {
        QVERIFY(result.ok());
        QVERIFY(result.logs.isEmpty());
        QVERIFY(!result.state);
    }
    QCOMPARE(results[2].frame, bytes("00ff00"));
}

void TestAutoReplyRunner::stateAndLogsCarriedFromFrameToFrame()
{
    ScriptFiles scripts;
    QVERIFY(scripts.isValid());
    const auto rule = scripts.rule(R"(
function parse(frame, state) {
  var n = state === null ? 1 : state.n + 1;
  return {rpl: [0x106, n, frame.length], log: "frame " + n, n: n, last: frame[0]};
})");
    AutoReplyRunner runner(*rule);
    const auto first = runner.run(bytes("41"));
    const auto second = runner.run(bytes("4243"));
    // Values beyond a byte go out as their low 8 bits, as a port writes them.
    QCOMPARE(first.replies, QList<QByteArray>{bytes("060101")});
    QCOMPARE(first.logs, QStringList{"frame 1"});
    QCOMPARE(first.state, std::optional<QByteArray>(R"({"n":1,"last":65})"));
    QCOMPARE(second.replies, QList<QByteArray>{bytes("060202")});
    QCOMPARE(second.logs, QStringList{"frame 2"});
    QCOMPARE(second.state, std::optional<QByteArray>(R"({"n":2,"last":66})"));
    QCOMPARE(runner.state(), second.state);
    QVERIFY(first.ok() && second.ok());
}

void TestAutoReplyRunner::statePassesAlongTheRulesOfAList()
{
    ScriptFiles scripts;
    const auto counter = scripts.rule(
        "function parse(f, s) { var n = s && s.n ? s.n : 0; return {n: n + 1, log: 'a' + n}; }");
    const auto echo =
        scripts.rule("function parse(f, s) { return {rpl: [s.n], n: s.n, log: 'b' + s.n}; }");
    AutoReplyList list(QStringLiteral("two"), {counter, echo});
    AutoReplyRunner runner(list);
    runner.run(bytes("01"));
    const auto result = runner.run(bytes("01"));
    QCOMPARE(result.replies, QList<QByteArray>{bytes("02")});
    QCOMPARE(result.logs, (QStringList{"a1", "b2"}));
    QCOMPARE(result.state, std::optional<QByteArray>(R"({"n":2})"));
}

void TestAutoReplyRunner::scriptErrorNamesRuleLineAndStack()
{
    ScriptFiles scripts;
    const auto thrower = scripts.rule("function check(frame) {\n"
                                      "  if (frame[0] === 2)\n"
                                      "    throw new Error('bad frame ' + frame[0]);\n"
                                      "}\n"
                                      "function parse(frame, state) {\n"
                                      "  check(frame);\n"
                                      "  return [1];\n"
                                      "}\n");
    AutoReplyList list(QStringLiteral("list"),
                       {plainRule(AutoReply::MatchType::Exact, "", "aa"), thrower});
    AutoReplyRunner runner(list);
    const auto good = runner.run(bytes("01"));
    const auto bad = runner.run(bytes("02"));
    QVERIFY(good.ok());
    QCOMPARE(good.replies, (QList<QByteArray>{bytes("aa"), bytes("01")}));
    QCOMPARE(bad.errors.size(), 1);
    // The other rules still answer.
    QCOMPARE(bad.replies, QList<QByteArray>{bytes("aa")});
    const ScriptError &error = bad.errors.first();
    QCOMPARE(error.rule, 1);
    QCOMPARE(error.script, *thrower->sendScriptFile());
    QCOMPARE(error.message, QStringLiteral("Error: bad frame 2"));
    QCOMPARE(error.line, 3);
    QCOMPARE(error.column, 0);
    QVERIFY2(error.stack.contains(QStringLiteral("at check (")), qPrintable(error.stack));
    QVERIFY2(error.stack.contains(QStringLiteral("at parse (")), qPrintable(error.stack));
    QVERIFY(error.text().startsWith(error.message + u'\n'));
    // A failed run leaves the state as it was, as on a port.
    QCOMPARE(bad.state, good.state);
}

void TestAutoReplyRunner::syntaxErrorNamesItsLine()
{
    ScriptFiles scripts;
    const auto rule = scripts.rule("function parse(frame, state) {\n  return [1,;\n}\n");
    AutoReplyRunner runner(*rule);
    const auto result = runner.run(bytes("01"));
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors[0].message.startsWith(QStringLiteral("SyntaxError:")),
             qPrintable(result.errors[0].message));
    QCOMPARE(result.errors[0].line, 2);
    QVERIFY(result.replies.isEmpty());
}

void TestAutoReplyRunner::missingScriptFileIsAnError()
{
    ScriptFiles scripts;
    const auto rule = ScriptFiles::ruleFor(scripts.path(QStringLiteral("absent.js")));
    AutoReplyRunner runner(*rule);
    const auto result = runner.run(bytes("01"));
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors[0].message.contains(QStringLiteral("absent.js")),
             qPrintable(result.errors[0].message));
    QCOMPARE(result.errors[0].rule, 0);
}

void TestAutoReplyRunner::wrongShapeFailsTheWholeFrame()
{
    ScriptFiles scripts;
    const auto shape = scripts.rule("function parse(f, s) { return {rpl: 5}; }");
    AutoReplyList list(QStringLiteral("list"),
                       {plainRule(AutoReply::MatchType::Exact, "", "aa"), shape});
    AutoReplyRunner runner(list);
    const auto result = runner.run(bytes("01"));
    QVERIFY(result.replies.isEmpty());
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(result.errors[0].rule, -1);
    QVERIFY2(result.errors[0].message.contains(QStringLiteral("\"rpl\" is not an array")),
             qPrintable(result.errors[0].message));
}

void TestAutoReplyRunner::endlessScriptIsStoppedAndTheNextFrameRuns()
{
    ScriptFiles scripts;
    const auto rule = scripts.rule("function parse(f, s) {\n"
                                   "  if (f[0] === 1) for (;;) {}\n"
                                   "  return [2];\n"
                                   "}\n");
    AutoReplyRunner runner(*rule);
    const auto stopped = runner.run(bytes("01"));
    QCOMPARE(stopped.errors.size(), 1);
    QVERIFY2(stopped.errors[0].message.contains(QStringLiteral("stopped after")),
             qPrintable(stopped.errors[0].message));
    QCOMPARE(stopped.errors[0].line, 2);
    const auto next = runner.run(bytes("02"));
    QVERIFY(next.ok());
    QCOMPARE(next.replies, QList<QByteArray>{bytes("02")});
}

void TestAutoReplyRunner::runawayFramesNeverSilenceTheRun()
{
    // A port pauses a rule after two runs in a row stopped by a limit; a test run tries every
    // frame, so the frames after the runaways are answered (or say why not).
    ScriptFiles scripts;
    const auto rule = scripts.rule("function parse(f, s) {\n"
                                   "  if (f[0] === 1) for (;;) {}\n"
                                   "  return [f[0]];\n"
                                   "}\n");
    AutoReplyRunner runner(*rule);
    const QList<AutoReplyRunner::Result> results =
        runner.run({bytes("01"), bytes("01"), bytes("01"), bytes("02"), bytes("01"), bytes("03")});
    for (const qsizetype stopped : {0, 1, 2, 4}) {
        QCOMPARE(results[stopped].errors.size(), 1);
        QVERIFY2(results[stopped].errors[0].message.contains(QStringLiteral("stopped after")),
                 qPrintable(results[stopped].errors[0].message));
    }
    QCOMPARE(results[3].replies, QList<QByteArray>{bytes("02")});
    QCOMPARE(results[5].replies, QList<QByteArray>{bytes("03")});
}

void TestAutoReplyRunner::meterKeepsCountingAcrossAFailedFrame()
{
    // The simulated meter of the README: a frame whose script throws leaves the state as it
    // was, so the read count goes on instead of turning into NaN.
    ScriptFiles scripts;
    const auto rule = scripts.rule(
        "function crc16(bytes) {\n"
        "  var crc = 0xffff;\n"
        "  for (var i = 0; i < bytes.length; i++) {\n"
        "    crc ^= bytes[i];\n"
        "    for (var b = 0; b < 8; b++) crc = (crc & 1) ? (crc >>> 1) ^ 0xa001 : crc >>> 1;\n"
        "  }\n"
        "  return [crc & 0xff, crc >>> 8];\n"
        "}\n"
        "function parse(frame, state) {\n"
        "  var reads = state === null ? 0 : state.reads;\n"
        "  if (frame[1] !== 3) throw new Error('function ' + frame[1] + ' is not simulated');\n"
        "  var reply = [1, 3, 2, 0, 230];\n"
        "  reads = reads + 1;\n"
        "  return {rpl: reply.concat(crc16(reply)), reads: reads};\n"
        "}\n");
    AutoReplyRunner runner(*rule);
    const QList<AutoReplyRunner::Result> results = runner.run(
        {bytes("01 03 00 00 00 01 84 0a"), bytes("01 06 00 00 00 02 08 0b"),
         bytes("01 03 00 00 00 01 84 0a")});
    QCOMPARE(results[0].state, std::optional<QByteArray>(R"({"reads":1})"));
    QCOMPARE(results[1].errors.size(), 1);
    QCOMPARE(results[1].state, std::optional<QByteArray>(R"({"reads":1})"));
    QVERIFY(results[2].ok());
    QCOMPARE(results[2].state, std::optional<QByteArray>(R"({"reads":2})"));
}

void TestAutoReplyRunner::runsOnCopiesOfTheRules()
{
    ScriptFiles scripts;
    const auto rule = scripts.rule("var seen = (typeof seen === 'undefined' ? 0 : seen) + 1;\n"
                                   "function parse(f, s) { return [seen]; }\n");
    AutoReplyList list(QStringLiteral("live"), {rule});
    // A port runs the rule twice: its globals count 2.
    FakeReplyHost port;
    list.didRecved(bytes("01"), port);
    list.didRecved(bytes("01"), port);

    AutoReplyRunner runner(list);
    QCOMPARE(runner.run(bytes("01")).replies, QList<QByteArray>{bytes("01")});
    QVERIFY(runner.list().autoReply.first() != rule);
    // The port's rule goes on where it was, its state untouched.
    QCOMPARE(list.didRecved(bytes("01"), port), QList<QList<int>>{{3}});
    QCOMPARE(port.vars, std::optional<QByteArray>("{}"));
}

void TestAutoReplyRunner::resetStartsAfreshAndRereadsTheScript()
{
    ScriptFiles scripts;
    const QString path =
        scripts.write("r.js", "function parse(f, s) { return {rpl: [1], n: s ? s.n + 1 : 1}; }");
    const auto rule = ScriptFiles::ruleFor(path);
    AutoReplyRunner runner(*rule);
    runner.run(bytes("01"));
    QCOMPARE(runner.state(), std::optional<QByteArray>(R"({"n":1})"));

    scripts.write("r.js", "function parse(f, s) { return {rpl: [2], n: s ? s.n + 1 : 1}; }");
    // The text read at the first run is kept until a reset.
    const auto kept = runner.run(bytes("01"));
    QCOMPARE(kept.replies, QList<QByteArray>{bytes("01")});
    QCOMPARE(kept.state, std::optional<QByteArray>(R"({"n":2})"));

    runner.reset();
    QVERIFY(!runner.state());
    const auto fresh = runner.run(bytes("01"));
    QCOMPARE(fresh.replies, QList<QByteArray>{bytes("02")});
    QCOMPARE(fresh.state, std::optional<QByteArray>(R"({"n":1})"));
}

void TestAutoReplyRunner::singleRule()
{
    const auto rule = plainRule(AutoReply::MatchType::Tail, "0d", "4f 4b");
    rule->setSendReturn(true);
    AutoReplyRunner runner(*rule);
    QCOMPARE(runner.list().autoReply.size(), 1);
    QCOMPARE(runner.run(bytes("41540d")).replies, QList<QByteArray>{bytes("4f4b0d")});
    QVERIFY(runner.run(bytes("4154")).replies.isEmpty());
    QVERIFY(runner.run(QByteArray()).replies.isEmpty());
}

void TestAutoReplyRunner::errorTextSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("stackLines");

    QTest::newRow("thrown in the script") << "Error: x\n    at parse (/s/dev.js:7)\n    at <eval> "
                                             "(/s/dev.js:9)"
                                          << "Error: x" << 7 << 2;
    QTest::newRow("native frame first")
        << "TypeError: not a function\n    at map (native)\n    at parse (/s/dev.js:4)"
        << "TypeError: not a function" << 4 << 2;
    QTest::newRow("syntax error") << "SyntaxError: unexpected token\n    at /s/dev.js:12"
                                  << "SyntaxError: unexpected token" << 12 << 1;
    QTest::newRow("stopped run") << "the script was stopped after 1000 ms\nInternalError: "
                                    "interrupted\n    at parse (/s/dev.js:2)"
                                 << "the script was stopped after 1000 ms\nInternalError: "
                                    "interrupted"
                                 << 2 << 1;
    QTest::newRow("another file only") << "Error: y\n    at f (/s/lib.js:5)"
                                       << "Error: y" << 5 << 1;
    QTest::newRow("no stack") << "the script defines no function parse"
                              << "the script defines no function parse" << 0 << 0;
}

void TestAutoReplyRunner::errorTextSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, stackLines);
    const ScriptError error = ScriptError::fromText(QStringLiteral("/s/dev.js"), text);
    QCOMPARE(error.message, message);
    QCOMPARE(error.line, line);
    QCOMPARE(error.stack.isEmpty() ? 0 : int(error.stack.count(u'\n')) + 1, stackLines);
    QCOMPARE(error.text(), text);
}

QTEST_GUILESS_MAIN(TestAutoReplyRunner)
#include "tst_auto_reply_runner.moc"
