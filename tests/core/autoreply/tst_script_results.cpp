// What a script rule's run hands back, and how it is read: within the run's time limit and
// a size budget, at most 1 MiB each of reply bytes, log text and state as JSON; the state in
// the order the script gave its keys; integral reply numbers as their low byte; script
// files that are there but cannot be read, reported and never waited on.

#include "support/fake_reply_host.h"
#include "support/log_capture.h"
#include "support/script_files.h"
#include "support/special_files.h"
#include "support/trace_capture.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Replies = QList<QList<int>>;

class TestScriptResults : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void init();

    void stateKeepsTheScriptsKeyOrder();
    void integralReplyNumbersGiveTheirLowByte_data();
    void integralReplyNumbersGiveTheirLowByte();
    void resultWithinLimits_data();
    void resultWithinLimits();
    void resultBeyondLimits_data();
    void resultBeyondLimits();
    void unreadableScriptFile_data();
    void unreadableScriptFile();

private:
    std::shared_ptr<AutoReply> madeAheadRule(const QByteArray &result);

    std::unique_ptr<ScriptFiles> m_files;
};

void TestScriptResults::init()
{
    m_files = std::make_unique<ScriptFiles>();
    QVERIFY(m_files->isValid());
}

void TestScriptResults::stateKeepsTheScriptsKeyOrder()
{
    // The state keeps the order in which the script gave its keys, nested ones too, and the
    // next run sees them in that order.
    FakeReplyHost host;
    auto rule =
        m_files->rule("function parse(f, s) {\n"
                      "  if (s === null) return {zeta: 1, rpl: [0], alpha: 2, log: 'x',\n"
                      "                           mid: {y: 1, b: 2}, '10': 3, '2': 4};\n"
                      "  return {rpl: [Object.keys(s).join() === '2,10,zeta,alpha,mid' &&\n"
                      "                Object.keys(s.mid).join() === 'y,b' ? 1 : 0], s: s};\n"
                      "}\n");
    QCOMPARE(rule->didRecved("x", host), QList<int>{0});
    // JavaScript lists integer-like keys first, in ascending order, then the others as made.
    QCOMPARE(host.vars,
             std::optional<QByteArray>(R"({"2":4,"10":3,"zeta":1,"alpha":2,"mid":{"y":1,"b":2}})"));
    QCOMPARE(rule->didRecved("x", host), QList<int>{1});
    QCOMPARE(host.vars, std::optional<QByteArray>(
                            R"({"s":{"2":4,"10":3,"zeta":1,"alpha":2,"mid":{"y":1,"b":2}}})"));
}

void TestScriptResults::integralReplyNumbersGiveTheirLowByte_data()
{
    QTest::addColumn<QByteArray>("numbers");
    QTest::addColumn<QList<int>>("reply");
    QTest::newRow("beyond 32 bits") << QByteArray("4294967301") << QList<int>{0x05};
    QTest::newRow("2 to the 40") << QByteArray("Math.pow(2, 40)") << QList<int>{0};
    QTest::newRow("2 to the 40, minus 1") << QByteArray("Math.pow(2, 40) - 1") << QList<int>{0xff};
    QTest::newRow("largest safe integer")
        << QByteArray("Number.MAX_SAFE_INTEGER") << QList<int>{0xff};
    QTest::newRow("negative beyond 32 bits") << QByteArray("-4294967297") << QList<int>{0xff};
    QTest::newRow("beyond 64 bits")
        << QByteArray("1e21, -1e21, 2e19 + 4096") << QList<int>{0, 0, 0};
    QTest::newRow("int values as they are")
        << QByteArray("256, -1, 2147483647") << QList<int>{256, -1, 2147483647};
    QTest::newRow("2 to the 31") << QByteArray("2147483648, -2147483649") << QList<int>{0, 0xff};
    QTest::newRow("in rpl") << QByteArray("4294967301, 0x1ff") << QList<int>{0x05, 0x1ff};
}

void TestScriptResults::integralReplyNumbersGiveTheirLowByte()
{
    QFETCH(QByteArray, numbers);
    QFETCH(QList<int>, reply);
    FakeReplyHost host;
    LogCapture log;
    const bool inRpl = QTest::currentDataTag() == QLatin1String("in rpl");
    auto rule = m_files->rule("function parse() { return " +
                              (inRpl ? "{rpl: [" + numbers + "]}" : "[" + numbers + "]") + "; }");
    QCOMPARE(rule->didRecved("x", host), reply);
    QVERIFY(log.lines().isEmpty());
}

void TestScriptResults::resultWithinLimits_data()
{
    QTest::addColumn<QByteArray>("returned");
    QTest::addColumn<int>("replySize");
    QTest::addColumn<int>("logSize");
    QTest::addColumn<int>("stateSize");
    // {"big":"..."} is 10 bytes besides the text.
    QTest::newRow("state of 1 MiB")
        << QByteArray("{big: 'x'.repeat(1048576 - 10)}") << 0 << 0 << 1048576;
    QTest::newRow("log of 1 MiB") << QByteArray("{log: 'y'.repeat(1048576)}") << 0 << 1048576 << 2;
    QTest::newRow("reply of 1 MiB")
        << QByteArray("new Array(1048576).fill(255)") << 1048576 << 0 << 2;
    QTest::newRow("all three at 1 MiB")
        << QByteArray("{rpl: new Array(1048576).fill(255), log: 'y'.repeat(1048576),"
                      " big: 'x'.repeat(1048576 - 10)}")
        << 1048576 << 1048576 << 1048576;
}

void TestScriptResults::resultWithinLimits()
{
    QFETCH(QByteArray, returned);
    QFETCH(int, replySize);
    QFETCH(int, logSize);
    QFETCH(int, stateSize);
    FakeReplyHost host;
    LogCapture log;
    auto rule = madeAheadRule(returned);
    QVERIFY(rule->didRecved("0", host).isEmpty());
    QCOMPARE(rule->didRecved("x", host).size(), replySize);
    QCOMPARE(host.logs.isEmpty() ? 0 : int(host.logs.first().size()), logSize);
    QVERIFY(host.vars);
    QCOMPARE(int(host.vars->size()), stateSize);
    QVERIFY(log.lines().isEmpty());
}

void TestScriptResults::resultBeyondLimits_data()
{
    // What a frame hands back is bounded; beyond that the rule gives no reply and keeps no
    // state, and one line says why. The result is read within the run's limits.
    QTest::addColumn<QByteArray>("returned");
    QTest::addColumn<QString>("why");
    QTest::newRow("state over 1 MiB") << QByteArray("{big: 'x'.repeat(1048576 - 9)}")
                                      << "the state is larger than 1 MiB as JSON (1048577 bytes)";
    QTest::newRow("log over 1 MiB") << QByteArray("{log: 'y'.repeat(1048576) + '\u00e9'}")
                                    << "the \"log\" text is longer than 1 MiB";
    QTest::newRow("reply over 1 MiB") << QByteArray("new Array(1048577).fill(1)")
                                      << "the reply is longer than 1 MiB (1048577 bytes)";
    QTest::newRow("rpl over 1 MiB") << QByteArray("{rpl: new Array(1048577).fill(1)}")
                                    << "the reply is longer than 1 MiB (1048577 bytes)";
    QTest::newRow("20 MB state") << QByteArray("{big: 'x'.repeat(20000000)}")
                                 << "the returned value is larger than 8 MiB as JSON";
    QTest::newRow("20 MB log") << QByteArray("{log: 'x'.repeat(20000000)}")
                               << "the returned value is larger than 8 MiB as JSON";
    QTest::newRow("array of 100 million")
        << QByteArray("new Array(100000000)") << "the returned value is larger than 8 MiB as JSON";
    QTest::newRow("one object many times")
        << QByteArray("(function () { var o = {t: 'x'.repeat(1000)}; var s = {a: o};\n"
                      "  for (var i = 0; i < 40; i++) s = {a: s, b: s}; return s; })()")
        << "the returned value is larger than 8 MiB as JSON";
    QTest::newRow("getter that never returns")
        << QByteArray("{rpl: [1], get n() { for (;;) {} }}") << "the script was stopped after";
    QTest::newRow("many getters") << QByteArray(
                                         "(function () { var s = {};\n"
                                         "  for (var i = 0; i < 10000; i++)\n"
                                         "    Object.defineProperty(s, 'k' + i, {enumerable: "
                                         "true, get: function () {\n"
                                         "      var t = Date.now() + 1; while (Date.now() "
                                         "< t) {} return 1; }});\n"
                                         "  return s; })()")
                                  << "the script was stopped after";
}

void TestScriptResults::resultBeyondLimits()
{
    QFETCH(QByteArray, returned);
    QFETCH(QString, why);
    FakeReplyHost host;
    auto rule = madeAheadRule(returned);
    QVERIFY(rule->didRecved("0", host).isEmpty());
    host.vars = QByteArray(R"({"old":1})");
    AutoReplyList list(
        QStringLiteral("l"),
        {rule, std::make_shared<AutoReply>(AutoReply::Fields{
                            .matchType = AutoReply::MatchType::Any,
                            .sendStr = QStringLiteral("P")})});
    LogCapture log;
    QCOMPARE(list.didRecved("x", host), Replies{{'P'}});
    const QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("auto-reply script ")) && lines[0].contains(why),
             qPrintable(lines[0].left(300)));
    // A stopped run leaves the state as it was.
    QCOMPARE(host.vars, std::optional<QByteArray>(R"({"old":1})"));
    QVERIFY(host.logs.isEmpty());
    // The rule answers the next frame.
    QCOMPARE(rule->didRecved("!", host), QList<int>{0x21});
}

std::shared_ptr<AutoReply> TestScriptResults::madeAheadRule(const QByteArray &result)
{
    // The result is made at frame "0" and returned from then on, so that a run that returns
    // it spends its time limit on reading the result rather than on making it (which takes
    // long in sanitizer builds); frame "!" gets the reply 0x21.
    return m_files->rule("var made;\n"
                         "function parse(f) {\n"
                         "  if (f[0] === 0x30) { made = " +
                         result +
                         "; return []; }\n"
                         "  if (f[0] === 0x21) return [0x21];\n"
                         "  return made;\n"
                         "}\n");
}

void TestScriptResults::unreadableScriptFile_data()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << SpecialFile::Fifo << "is a FIFO, not a regular file";
    QTest::newRow("device") << SpecialFile::Device << "is a character device, not a regular file";
    QTest::newRow("directory") << SpecialFile::Directory << "is a directory, not a regular file";
    QTest::newRow("over 16 MiB") << SpecialFile::Oversized << "is larger than 16 MiB";
}

void TestScriptResults::unreadableScriptFile()
{
    // A script file that is there but cannot be read: never blocks, gives no reply, names
    // the reason in the trace of each frame and in one "MDATA" line for the run of frames.
    QFETCH(SpecialFile, kind);
    QFETCH(QString, reason);
    const QString path = m_files->path(QStringLiteral("special.js"));
    std::unique_ptr<FifoGuard> fifo;
    QVERIFY(makeSpecialFile(kind, path, fifo));
    FakeReplyHost host;
    AutoReplyList list(QStringLiteral("l"),
                       {ScriptFiles::ruleFor(path),
                        std::make_shared<AutoReply>(AutoReply::Fields{
                            .matchType = AutoReply::MatchType::Any,
                            .sendStr = QStringLiteral("P")})});
    LogCapture log;
    TraceCapture traces;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list.didRecved("x", host), Replies{{'P'}});
    QVERIFY(!fifo || !fifo->fired());
    QCOMPARE(traces.lines.filter(reason).size(), 3);
    const QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(reason), qPrintable(lines[0]));

    // Put right, the script answers.
    fifo.reset();
    QVERIFY(QFile::remove(path) || QDir().rmdir(path));
    m_files->write(QStringLiteral("special.js"), "function parse() { return [7]; }");
    QCOMPARE(list.didRecved("x", host), (Replies{{7}, {'P'}}));
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
}

QTEST_GUILESS_MAIN(TestScriptResults)
#include "tst_script_results.moc"
