// A script rule whose runs keep being stopped by the time or memory limit: after two stops in
// a row it is paused for 10 s (no reply, not run, one note for the port's terminal), then
// tried again; an edit of the list, which makes new rule objects, ends the pause at once.

#include "support/fake_reply_host.h"
#include "support/log_capture.h"
#include "support/script_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// 'L' loops for ever, 'M' allocates for ever; any other frame answers with the number of
// runs so far, which tells whether a paused frame ran.
const QByteArray kScript = "var runs = typeof runs === 'number' ? runs : 0;\n"
                           "function parse(f) {\n"
                           "  runs++;\n"
                           "  if (f[0] === 0x4c) for (;;) {}\n"
                           "  if (f[0] === 0x4d) { var keep = [];\n"
                           "    for (;;) keep.push(new Array(100000).fill(runs)); }\n"
                           "  return [runs];\n"
                           "}\n";

const QString kNote = QStringLiteral("脚本被中止，暂停 10 秒");

} // namespace

class TestScriptPause : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void pauseAfterTwoStops_data();
    void pauseAfterTwoStops();
    void noteInThePortsTerminal();

private:
    ScriptFiles m_scripts;
};

void TestScriptPause::pauseAfterTwoStops_data()
{
    // Steps: a frame ("L", "M" stop; "n=<k>" answers k; "n=-" answers nothing), "+<s>" lets the
    // clock run s seconds, "edit" confirms the list editor (new rule objects).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("stops");
    QTest::newRow("one stop") << QStringList{"M", "n=2", "n=3"} << 0 << 1;
    QTest::newRow("two stops") << QStringList{"M", "M", "n=-", "+9", "n=-", "+1", "n=3"} << 1
                               << 2;
    QTest::newRow("time limit, then memory limit")
        << QStringList{"L", "M", "n=-", "+10", "n=3"} << 1 << 2;
    QTest::newRow("stop then success") << QStringList{"M", "n=2", "M", "n=4"} << 0 << 2;
    QTest::newRow("edit during the pause") << QStringList{"M", "M", "n=-", "edit", "n=1"} << 1 << 2;
    QTest::newRow("stopped again after the pause")
        << QStringList{"M", "M", "+10", "M", "n=-", "+10", "n=4"} << 2 << 3;
}

void TestScriptPause::pauseAfterTwoStops()
{
    QFETCH(QStringList, steps);
    QFETCH(int, notes);
    QFETCH(int, stops);
    auto now = std::chrono::steady_clock::now();
    const AutoReply::Clock clock = [&now] { return now; };
    AutoReplyList list(QStringLiteral("runaway"), {m_scripts.rule(kScript)});
    list.autoReply.first()->setClock(clock);
    FakeReplyHost host;
    LogCapture log;
    for (const QString &step : steps) {
        if (step.startsWith(u'+')) {
            now += std::chrono::seconds(step.mid(1).toInt());
        } else if (step == QLatin1String("edit")) {
            list.copy(*AutoReplyList::from(list));
            list.autoReply.first()->setClock(clock);
        } else if (step.startsWith(QLatin1String("n="))) {
            const QString answer = step.mid(2);
            const QList<QList<int>> expected =
                answer == u'-' ? QList<QList<int>>() : QList<QList<int>>{{answer.toInt()}};
            QCOMPARE(list.didRecved("n", host), expected);
        } else {
            QCOMPARE(list.didRecved(step.toLatin1(), host), QList<QList<int>>());
        }
    }
    QCOMPARE(host.notes, QStringList(notes, kNote));
    // Each stopped run is logged; paused frames add nothing.
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), stops);
}

void TestScriptPause::noteInThePortsTerminal()
{
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("runaway"),
                                                QList{m_scripts.rule(kScript)});
    auto now = std::chrono::steady_clock::now();
    list->autoReply.first()->setClock([&now] { return now; });
    Com com(QStringLiteral("COM1"));
    com.autoReplyList = list;
    com.options.autoReplyEnable = true;
    for (const char *frame : {"M", "M", "n", "n"})
        com.onFrame(frame);
    // The first stop is a script failure like any other (its note line); the second starts
    // the pause and says so (its own failure note only when a second has passed, as on a slow
    // build).
    const QString failure = QRegularExpression::escape(
        QStringLiteral("*** 脚本规则 1 出错: 第 6 行: out of memory: "
                       "the script went over 64 MiB ***\n"));
    const QRegularExpression expected(
        QStringLiteral("^M\\n%1M\\n(%1)?%2nn$")
            .arg(failure, QRegularExpression::escape(QStringLiteral("*** %1 ***\n").arg(kNote))));
    QVERIFY2(expected.match(com.recvText()).hasMatch(), qPrintable(com.recvText()));
    QCOMPARE(com.comState.recvCount, 4);
}

QTEST_GUILESS_MAIN(TestScriptPause)
#include "tst_script_pause.moc"
