// A script rule failing on a live port entry: a note line with the rule, the script line
// and the error's first line in the receive view, at most one a second however many frames
// fail, never recorded to the receive file.

#include "support/script_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"

#include <QElapsedTimer>
#include <QTest>

class TestScriptErrorNote : public QObject {
    Q_OBJECT

    Managers m_managers;
    ScriptFiles m_scripts;

    static qsizetype notes(const Com &com) { return com.recvText().count(QStringLiteral("*** ")); }

private slots:
    void noteNamesRuleLineAndMessage();
    void atMostOneNoteASecond();
    void goodFramesGiveNoNote();
    void wrongShapeGivesANoteAndCounts_data();
    void wrongShapeGivesANoteAndCounts();
};

namespace {

const char *kThrows = "function parse(f) {\n  if (f[0] == 2)\n    throw new TypeError('bad "
                      "frame');\n  return {};\n}\n";

std::unique_ptr<Com> entryWith(const std::shared_ptr<AutoReply> &scriptRule)
{
    AutoReply::Fields plain;
    plain.matchType = AutoReply::MatchType::Exact;
    plain.recvMatch = QStringLiteral("09");
    plain.recvMatchHex = true;
    // No reply: the entry's port is never opened here.
    plain.sendStr = QString();
    plain.sendHex = true;
    auto com = std::make_unique<Com>(QStringLiteral("/dev/ttyNOTE0"));
    com->autoReplyList = std::make_shared<AutoReplyList>(
        QStringLiteral("l"), QList{std::make_shared<AutoReply>(plain), scriptRule});
    com->options.autoReplyEnable = true;
    com->options.recvHex = true;
    return com;
}

} // namespace

void TestScriptErrorNote::noteNamesRuleLineAndMessage()
{
    const auto com = entryWith(m_scripts.rule(kThrows));
    com->onFrame(QByteArray::fromHex("02"));
    QCOMPARE(notes(*com), 1);
    const QString text = com->recvText();
    QVERIFY2(
        text.contains(QStringLiteral("*** 脚本规则 2 出错: 第 3 行: TypeError: bad frame ***\n")),
        qPrintable(text));
    // The note follows the frame's own line.
    QVERIFY2(text.startsWith(QStringLiteral("02")), qPrintable(text));
}

void TestScriptErrorNote::atMostOneNoteASecond()
{
    const auto com = entryWith(m_scripts.rule(kThrows));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i)
        com->onFrame(QByteArray::fromHex("02"));
    // One note, or one more per whole second the 50 frames took (a slow sanitizer build).
    const qint64 seconds = clock.elapsed() / 1000;
    QVERIFY2(notes(*com) >= 1 && notes(*com) <= 1 + seconds,
             qPrintable(QString::number(notes(*com))));
    // Failing frames keep coming; the next note appears once a second has gone by.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            com->onFrame(QByteArray::fromHex("02"));
            return notes(*com) >= 2;
        }(),
        5000);
    QVERIFY2(clock.elapsed() >= Com::kScriptNoteGapMs,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(notes(*com), 2);
}

void TestScriptErrorNote::goodFramesGiveNoNote()
{
    const auto com = entryWith(m_scripts.rule(kThrows));
    com->onFrame(QByteArray::fromHex("01"));
    com->onFrame(QByteArray::fromHex("09"));
    QCOMPARE(notes(*com), 0);
}

void TestScriptErrorNote::wrongShapeGivesANoteAndCounts_data()
{
    QTest::addColumn<QByteArray>("returned");
    QTest::addColumn<QString>("why");
    QTest::newRow("rpl text") << QByteArray(R"({rpl: "OK"})") << QStringLiteral("not an array");
    QTest::newRow("fraction") << QByteArray("[1.5]") << QStringLiteral("not an integer");
    QTest::newRow("log number") << QByteArray("{log: 5}") << QStringLiteral("not a text");
}

void TestScriptErrorNote::wrongShapeGivesANoteAndCounts()
{
    // A result of the wrong shape fails the frame like a thrown error: the terminal says so
    // and the rule's figures count it.
    QFETCH(QByteArray, returned);
    QFETCH(QString, why);
    const auto com = entryWith(m_scripts.rule("function parse(f) { return " + returned + "; }"));
    com->onFrame(QByteArray::fromHex("02"));
    const QString text = com->recvText();
    QCOMPARE(notes(*com), 1);
    QVERIFY2(text.contains(QStringLiteral("*** 脚本规则 2 出错: ")) && text.contains(why),
             qPrintable(text));
    const RuleStats stats = com->ruleStats();
    QVERIFY(stats.rules().size() >= 2);
    QCOMPARE(stats.rules()[1].errors, std::uint64_t(1));
    QCOMPARE(stats.rules()[1].matched, std::uint64_t(0));
}

QTEST_GUILESS_MAIN(TestScriptErrorNote)
#include "tst_script_error_note.moc"
