// What each auto-reply rule did on a live port since connect, counted on virtual serial
// ports: frames answered, replies written, script failures, script time per frame and the
// time from a frame's last byte to its reply written; the figures start again at connect.

#include "support/script_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/rule_stats.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

// Checks the per-rule figures an auto-reply list gathers on a live port, using the one virtual
// port pair made in initTestCase. The first test connects a Com with three rules (head match, JS
// script, exact match) and writes frames from the device end. It compares the answers, then takes
// a RuleStats snapshot and checks each rule's counts and timings and the text describe makes of
// them. A disconnect and reconnect must then leave the figures empty. The second test feeds
// RuleStats directly to check the script-time median and its window.
class TestRuleStats : public QObject {
    Q_OBJECT

    Managers m_managers;
    VirtualPorts m_ports;
    ScriptFiles m_scripts;

    // Gathers up to n bytes the program wrote to port 0, running the event loop between reads so
    // the Com's work can proceed. On timeout it returns what arrived, so a short result fails the
    // comparison instead of hanging.
    QByteArray collect(qsizetype n, int timeoutMs = 5000)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Asks only for the bytes still missing, waiting at most 5 ms each time.
            got += m_ports.readPeer(0, int(n - got.size()), 5);
        }
        return got;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    }

    void countedPerRuleAndResetAtConnect();
    void medianOfScriptTimes();
};

void TestRuleStats::countedPerRuleAndResetAtConnect()
{
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("device"));
    list->autoReply.append(std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                          .recvMatch = QStringLiteral("01 03"),
                          .recvMatchHex = true,
                          .sendStr = QStringLiteral("aa"),
                          .sendHex = true}));
    // The script sees every frame: 01 03 00 returns {} (a run, no match), 05 returns bb, and 02
    // throws, so it ends with three runs, one match and one error.
    list->autoReply.append(m_scripts.rule("function parse(f) {\n"
                                          "  if (f[0] == 2) throw new Error('bad');\n"
                                          "  return f[0] == 5 ? [0xbb] : {};\n}\n"));
    list->autoReply.append(std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Exact,
                          .recvMatch = QStringLiteral("ff ff"),
                          .recvMatchHex = true,
                          .sendStr = QStringLiteral("cc"),
                          .sendHex = true}));
    Com com(VirtualPorts::portName(0), ComOptions{.gapTime = 10});
    com.autoReplyList = list;
    com.options.autoReplyEnable = true;
    QVERIFY(com.doConnect());

    QVERIFY(m_ports.writePeer(0, QByteArray::fromHex("010300")));
    QCOMPARE(collect(1), QByteArray::fromHex("aa"));
    QVERIFY(m_ports.writePeer(0, QByteArray::fromHex("05")));
    QCOMPARE(collect(1), QByteArray::fromHex("bb"));
    QVERIFY(m_ports.writePeer(0, QByteArray::fromHex("02")));
    // 3 + 1 + 1 bytes received; the figures can trail the bytes, so the next line waits for the
    // script's error before taking the snapshot.
    QTRY_COMPARE(com.comState.recvCount, 5);
    QTRY_VERIFY(com.ruleStats().rules().size() >= 2 && com.ruleStats().rules()[1].errors == 1);

    const RuleStats stats = com.ruleStats();
    const auto &rules = stats.rules();
    const RuleStats::Rule &plain = rules[0];
    QCOMPARE(plain.matched, 1u);
    QCOMPARE(plain.sent, 1u);
    QCOMPARE(plain.errors, 0u);
    QCOMPARE(plain.scriptRuns, 0u);
    // The frame waited at least part of its gap in the framer before the reply went out.
    QVERIFY(plain.replyMinNs > 0);
    // With a single reply, the minimum, maximum and average reply times are one value.
    QCOMPARE(plain.replyMinNs, plain.replyMaxNs);
    QCOMPARE(plain.replyAvgNs(), plain.replyMinNs);

    const RuleStats::Rule &script = rules[1];
    QCOMPARE(script.matched, 1u);
    QCOMPARE(script.sent, 1u);
    QCOMPARE(script.errors, 1u);
    QCOMPARE(script.scriptRuns, 3u);
    QVERIFY(script.scriptMedianNs() > 0);
    QVERIFY(script.scriptMaxNs >= script.scriptMedianNs());
    QVERIFY(script.replyMinNs > 0);

    // describe numbers rules from 1 in list order and names each match type; rule 3 never matched
    // and still gets a line of zeros.
    const QString text = com.ruleStats().describe(*list);
    QVERIFY2(text.contains(QStringLiteral("规则 1 (包头匹配): 匹配 1, 回复 1, 错误 0\n    帧尾到回复写出: 最短 ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("规则 2 (JS脚本): 匹配 1, 回复 1, 错误 1\n    脚本耗时: 中位 ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("规则 3 (完全匹配): 匹配 0, 回复 0, 错误 0")), qPrintable(text));

    com.doDisconnect();
    QVERIFY(com.doConnect());
    // Connecting starts the figures again, so no rule has an entry until a frame arrives.
    QVERIFY(com.ruleStats().rules().empty());
    // Two bytes are enough, since the head rule needs only the prefix 01 03.
    QVERIFY(m_ports.writePeer(0, QByteArray::fromHex("0103")));
    QCOMPARE(collect(1), QByteArray::fromHex("aa"));
    QTRY_VERIFY(!com.ruleStats().rules().empty() && com.ruleStats().rules()[0].sent == 1);
    com.doDisconnect();
}

void TestRuleStats::medianOfScriptTimes()
{
    RuleStats stats;
    // Sorted, the five times are 10 20 30 40 50, so the median is 30 and the maximum 50.
    for (const std::int64_t ns : {50, 10, 40, 20, 30})
        stats.didRunScript(0, ns);
    QCOMPARE(stats.rules()[0].scriptMedianNs(), 30);
    QCOMPARE(stats.rules()[0].scriptMaxNs, 50);
    // Past the window, the latest runs count for the median; the largest of all stays.
    for (int i = 0; i < RuleStats::kTimeWindow; ++i)
        stats.didRunScript(0, 7);
    QCOMPARE(stats.rules()[0].scriptMedianNs(), 7);
    QCOMPARE(stats.rules()[0].scriptMaxNs, 50);
    QCOMPARE(stats.rules()[0].scriptRuns, std::uint64_t(RuleStats::kTimeWindow + 5));
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestRuleStats)
#include "tst_rule_stats.moc"
