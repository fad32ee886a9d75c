// Runs of frames through the auto-reply runner on a thread of their own (the script
// workbench): the same results as the runner gives on the calling thread, delivered in frame
// order on the caller's thread; a cancel ends the run after the frame in progress; a job
// destroyed mid-run waits for that frame; lines logged by a stopped script reach the log's
// observers on the log's own thread.

#include "support/script_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_run_job.h"
#include "vl_lib/com/autoreply/js_engine.h"
#include "vl_lib/com/autoreply/auto_reply_runner.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/mlog.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

std::shared_ptr<AutoReply> plainRule(const QString &match, const QString &reply)
{
    AutoReply::Fields fields;
    fields.matchType = AutoReply::MatchType::Head;
    fields.recvMatch = match;
    fields.recvMatchHex = true;
    fields.sendStr = reply;
    fields.sendHex = true;
    return std::make_shared<AutoReply>(fields);
}

const char *kCounter = R"(
function parse(frame, state) {
  var n = state === null ? 1 : state.n + 1;
  return {rpl: [n, frame.length], log: "frame " + n, n: n};
})";
const char *kThrows = "function parse(f) {\n  if (f[0] == 2)\n    throw new TypeError('bad ' + f[0]);\n  return [f[0]];\n}\n";
const char *kEndless = "function parse(f) { if (f[0] == 2) { for (;;) {} } return [f[0]]; }";

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<AutoReplyList>)

class TestAutoReplyRunJob : public QObject {
    Q_OBJECT

    Managers m_managers;
    ScriptFiles m_scripts;

    // The results a job delivers, each checked to arrive on this thread.
    QList<AutoReplyRunner::Result> runJob(AutoReplyRunJob &job)
    {
        QList<AutoReplyRunner::Result> results;
        QList<int> indexes;
        bool offThread = false;
        connect(&job, &AutoReplyRunJob::frameDone, this,
                [&](int index, const AutoReplyRunner::Result &result) {
                    offThread = offThread || QThread::currentThread() != thread();
                    indexes.append(index);
                    results.append(result);
                });
        QSignalSpy finished(&job, &AutoReplyRunJob::finished);
        job.start();
        if (!finished.wait(20000) || offThread)
            return {};
        for (int i = 0; i < indexes.size(); ++i) {
            if (indexes[i] != i)
                return {};
        }
        return results;
    }

private slots:
    void sameResultsAsTheRunner_data();
    void sameResultsAsTheRunner();
    void cancelEndsAfterTheFrameInProgress();
    void destroyedMidRunWaitsForTheFrame();
    void stoppedScriptLogsOnTheLogThread();
};

void TestAutoReplyRunJob::sameResultsAsTheRunner_data()
{
    QTest::addColumn<std::shared_ptr<AutoReplyList>>("list");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<int>>("failing");

    const QList<QByteArray> frames{QByteArray::fromHex("0103"), QByteArray::fromHex("02"),
                                   QByteArray::fromHex("0304")};
    QTest::newRow("plain list") << std::make_shared<AutoReplyList>(
        QStringLiteral("p"), QList{plainRule("01", "aa bb"), plainRule("03", "cc")})
                                << frames << QList<int>{};
    QTest::newRow("script with state")
        << std::make_shared<AutoReplyList>(QStringLiteral("s"), QList{m_scripts.rule(kCounter)})
        << frames << QList<int>{};
    QTest::newRow("throwing script")
        << std::make_shared<AutoReplyList>(QStringLiteral("t"), QList{m_scripts.rule(kThrows)})
        << frames << QList<int>{1};
    QTest::newRow("endless script stopped")
        << std::make_shared<AutoReplyList>(QStringLiteral("e"), QList{m_scripts.rule(kEndless)})
        << frames << QList<int>{1};
}

void TestAutoReplyRunJob::sameResultsAsTheRunner()
{
    QFETCH(std::shared_ptr<AutoReplyList>, list);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, failing);

    AutoReplyRunner direct(*list);
    const QList<AutoReplyRunner::Result> expected = direct.run(frames);
    AutoReplyRunJob job(std::make_unique<AutoReplyRunner>(*list), frames);
    const QList<AutoReplyRunner::Result> results = runJob(job);
    QCOMPARE(results.size(), expected.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        QCOMPARE(results[i].frame, frames[i]);
        QCOMPARE(results[i].replies, expected[i].replies);
        QCOMPARE(results[i].logs, expected[i].logs);
        QCOMPARE(results[i].state, expected[i].state);
        QCOMPARE(results[i].ok(), !failing.contains(int(i)));
        QCOMPARE(results[i].errors.size(), expected[i].errors.size());
        for (qsizetype e = 0; e < results[i].errors.size(); ++e) {
            QCOMPARE(results[i].errors[e].message.section(u'\n', 0, 0),
                     expected[i].errors[e].message.section(u'\n', 0, 0));
            QCOMPARE(results[i].errors[e].line, expected[i].errors[e].line);
            QCOMPARE(results[i].errors[e].rule, 0);
        }
    }
    QVERIFY(!job.isRunning());
}

void TestAutoReplyRunJob::cancelEndsAfterTheFrameInProgress()
{
    // Every frame runs into the time limit; the cancel comes with the first result.
    const QList<QByteArray> frames(20, QByteArray::fromHex("02"));
    AutoReplyList list(QStringLiteral("e"), {m_scripts.rule(kEndless)});
    AutoReplyRunJob job(std::make_unique<AutoReplyRunner>(list), frames);
    int delivered = 0;
    connect(&job, &AutoReplyRunJob::frameDone, this, [&] {
        ++delivered;
        job.cancel();
    });
    QSignalSpy finished(&job, &AutoReplyRunJob::finished);
    job.start();
    QVERIFY(job.isRunning());
    QVERIFY(finished.wait(20000));
    QVERIFY(job.isCancelled());
    QVERIFY(!job.isRunning());
    // The frame already running when the cancel came may still deliver.
    QVERIFY2(delivered >= 1 && delivered <= 2, qPrintable(QString::number(delivered)));
}

void TestAutoReplyRunJob::destroyedMidRunWaitsForTheFrame()
{
    const QList<QByteArray> frames(20, QByteArray::fromHex("02"));
    AutoReplyList list(QStringLiteral("e"), {m_scripts.rule(kEndless)});
    auto job = std::make_unique<AutoReplyRunJob>(std::make_unique<AutoReplyRunner>(list), frames);
    QSignalSpy frameDone(job.get(), &AutoReplyRunJob::frameDone);
    job->start();
    QVERIFY(frameDone.wait(20000));
    QElapsedTimer clock;
    clock.start();
    job.reset();
    // At most the frame in progress: one time limit, far below the 19 frames left (a run
    // that was not cancelled takes a time limit for each).
    QVERIFY2(clock.elapsed() < 3 * JsEngine::kDefaultTimeLimit.count(),
             qPrintable(QString::number(clock.elapsed())));
}

void TestAutoReplyRunJob::stoppedScriptLogsOnTheLogThread()
{
    AutoReplyList list(QStringLiteral("e"), {m_scripts.rule(kEndless)});
    AutoReplyRunJob job(std::make_unique<AutoReplyRunner>(list), {QByteArray::fromHex("02")});
    QStringList lines;
    bool offThread = false;
    connect(&MLog::instance(), &MLog::logged, this, [&](const QString &line) {
        offThread = offThread || QThread::currentThread() != thread();
        lines.append(line);
    });
    QSignalSpy finished(&job, &AutoReplyRunJob::finished);
    job.start();
    QVERIFY(finished.wait(20000));
    QTRY_VERIFY(!lines.isEmpty());
    QVERIFY(!offThread);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[error]MDATA::")), qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(TestAutoReplyRunJob)
#include "tst_auto_reply_run_job.moc"
