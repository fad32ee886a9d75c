// The check appended to an auto-reply rule's replies: in the one answer of the list that the
// port, --replay and the workbench share, for plain and script rules; a check that cannot be made
// keeps that rule's reply back (the others go) and says why, on the port once for a run of such
// frames.

#include "support/fake_reply_host.h"
#include "support/script_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/autoreply/run_result_text.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"

#include <QTest>

Q_DECLARE_METATYPE(FrameCheck)

namespace {

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

std::shared_ptr<AutoReply> plainRule(const QString &reply, bool hex, bool lineEnd,
                                     const FrameCheck &check)
{
    auto rule =
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Any,
                                                      .sendStr = reply,
                                                      .sendHex = hex,
                                                      .sendReturn = lineEnd});
    rule->setCheck(check);
    return rule;
}

} // namespace

class TestReplyChecks : public QObject {
    Q_OBJECT

private slots:
    void plainReplies_data();
    void plainReplies();
    void scriptReplyGetsCheck();
    void checkThatCannotBeMade();
    void portNotesOnceForARun();
};

void TestReplyChecks::plainReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("lineEnd");
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("modbus reply") << "01 03 02 00 0A" << true << false
                                  << FrameCheck{"CRC-16/MODBUS"} << bytes("010302000a3843");
    QTest::newRow("high byte first")
        << "01 03 02 00 0A" << true << false << FrameCheck{"CRC-16/MODBUS", true}
        << bytes("010302000a4338");
    // The rule's CR is part of the reply: the check comes after it and covers it unless left out.
    QTest::newRow("after the CR") << "OK" << false << true << FrameCheck{"SUM8"}
                                  << QByteArray("OK\r") + bytes("a7");
    QTest::newRow("CR left out") << "OK" << false << true << FrameCheck{"SUM8", false, 0, 1}
                                 << QByteArray("OK\r") + bytes("9a");
    QTest::newRow("range from byte 1")
        << "02 41 42 03" << true << false << FrameCheck{"XOR8", false, 1, 1} << bytes("0241420303");
    QTest::newRow("no check") << "OK" << false << false << FrameCheck{} << QByteArray("OK");
}

void TestReplyChecks::plainReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, hex);
    QFETCH(bool, lineEnd);
    QFETCH(FrameCheck, check);
    AutoReplyList list(QStringLiteral("device"), {plainRule(reply, hex, lineEnd, check)});
    FakeReplyHost host;
    const AutoReplyList::Answer answer = list.answer(bytes("0103000000 0a"), host);
    QCOMPARE(answer.replies.size(), 1);
    QTEST(answer.replies[0].bytes, "sent");
    QVERIFY(answer.checkFailures.isEmpty());
    // The workbench (and --replay) get the same bytes.
    AutoReplyRunner runner(list);
    const AutoReplyRunner::Result result = runner.run(bytes("0103"));
    QVERIFY(result.ok());
    QTEST(result.replies.value(0), "sent");
}

void TestReplyChecks::scriptReplyGetsCheck()
{
    // A script that leaves the CRC to its rule: the reply of a Modbus read of one register.
    ScriptFiles scripts;
    QVERIFY(scripts.isValid());
    const auto rule = scripts.rule("function parse(f) { return [f[0], 0x03, 0x02, 0xab, 0xcd]; }");
    rule->setCheck(FrameCheck{QStringLiteral("CRC-16/MODBUS")});
    AutoReplyList list(QStringLiteral("device"), {rule});
    AutoReplyRunner runner(list);
    const AutoReplyRunner::Result result = runner.run(bytes("110300000001"));
    QVERIFY(result.ok());
    QCOMPARE(result.replies, QList<QByteArray>{bytes("110302abcdc722")});
}

void TestReplyChecks::checkThatCannotBeMade()
{
    // The first rule's range leaves no byte of its 2-byte reply; the second still answers.
    AutoReplyList list(QStringLiteral("device"),
                       {plainRule(QStringLiteral("AB"), false, false,
                                  FrameCheck{QStringLiteral("SUM8"), false, 2, 0}),
                        plainRule(QStringLiteral("CD"), false, false, FrameCheck{})});
    FakeReplyHost host;
    const AutoReplyList::Answer answer = list.answer("x", host);
    QCOMPARE(answer.replies.size(), 1);
    QCOMPARE(answer.replies[0].rule, 1);
    QCOMPARE(answer.replies[0].bytes, QByteArray("CD"));
    QCOMPARE(answer.checkFailures.size(), 1);
    QCOMPARE(answer.checkFailures[0].rule, 0);
    QVERIFY2(answer.checkFailures[0].message.contains(QStringLiteral("从字节 2")),
             qPrintable(answer.checkFailures[0].message));
    QVERIFY(!answer.failure);

    AutoReplyRunner runner(list);
    const AutoReplyRunner::Result result = runner.run("x");
    QCOMPARE(result.replies, QList<QByteArray>{QByteArray("CD")});
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(result.errors[0].rule, 0);
    QCOMPARE(result.errors[0].message, answer.checkFailures[0].message);
    // The workbench and --replay tell it from a script error.
    QCOMPARE(RunResultText::errorLine(result.errors[0]),
             QStringLiteral("回复未发送 (规则 1): ") + answer.checkFailures[0].message);
}

void TestReplyChecks::portNotesOnceForARun()
{
    Managers managers;
    auto list = std::make_shared<AutoReplyList>(
        QStringLiteral("device"),
        QList{plainRule(QStringLiteral("AB"), false, false, FrameCheck{QStringLiteral("CRC-99")}),
              plainRule(QStringLiteral("01 03 02 00 0A"), true, false,
                        FrameCheck{QStringLiteral("CRC-16/MODBUS")})});
    Com com(QStringLiteral("COM1"), ComOptions{.recvHex = true, .showSend = true});
    com.autoReplyList = list;
    com.options.autoReplyEnable = true;
    com.onFrame("x");
    com.onFrame("y");
    com.settle();
    const QString note = QStringLiteral("*** 规则 1 的回复未发送: 未知的校验算法 \"CRC-99\" ***\n");
    const QString reply = QStringLiteral("[SEND:]01 03 02 00 0a 38 43\n");
    QCOMPARE(com.recvText(),
             QStringLiteral("[RECV:]78\n") + note + reply + QStringLiteral("[RECV:]79\n") + reply);
    // A frame whose replies all go ends the run: the next failure is noted again.
    list->autoReply[0]->setCheck(FrameCheck{});
    com.syncSettings();
    com.onFrame("z");
    list->autoReply[0]->setCheck(FrameCheck{QStringLiteral("CRC-99")});
    com.syncSettings();
    com.onFrame("w");
    com.settle();
    QCOMPARE(com.recvText().count(note), 2);
}

QTEST_GUILESS_MAIN(TestReplyChecks)
#include "tst_reply_checks.moc"
