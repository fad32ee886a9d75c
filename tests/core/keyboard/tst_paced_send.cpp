// A paste written at a pace: every byte in order, spread over the time the pace asks, and a
// stop that leaves the rest unwritten.

#include "vl_lib/keyboard/paced_send.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestPacedSend : public QObject {
    Q_OBJECT

private slots:
    void writesEveryByteAtThePace();
    void stopLeavesTheRest();
    void noPaceWritesAtOnce();
    void newStartReplacesTheRest();
};

// The writer records the bytes and the clock time of each write. start() writes the first byte
// before it returns, then one byte per 10 ms pace.
void TestPacedSend::writesEveryByteAtThePace()
{
    QByteArray written;
    QList<qint64> at;
    QElapsedTimer clock;
    PacedSend send([&](const QByteArray &bytes) {
        written += bytes;
        at.append(clock.elapsed());
    });
    QSignalSpy finished(&send, &PacedSend::finished);
    clock.start();
    send.start("echo hello\r", 10);
    QVERIFY(send.isRunning());
    QCOMPARE(written, QByteArray("e"));
    QVERIFY(finished.wait(5000));
    // finished carries a bool that is false when every byte went out and true when stop() ended
    // the send early.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(written, QByteArray("echo hello\r"));
    // Eleven bytes give eleven writes of one byte each.
    QCOMPARE(at.size(), 11);
    // Ten gaps of 10 ms: at least 100 ms from the first byte to the last (timers never fire
    // early).
    QVERIFY2(at.last() - at.first() >= 95, qPrintable(QString::number(at.last() - at.first())));
    QCOMPARE(send.sent(), 11);
}

void TestPacedSend::stopLeavesTheRest()
{
    QByteArray written;
    PacedSend send([&](const QByteArray &bytes) { written += bytes; });
    QSignalSpy finished(&send, &PacedSend::finished);
    send.start(QByteArray(1000, 'x'), 5);
    // QTRY_VERIFY runs the event loop until the timer has written a few bytes.
    QTRY_VERIFY(written.size() >= 3);
    send.stop();
    // stop() emits finished at once, before returning, and not later from the event loop.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    const qsizetype stoppedAt = written.size();
    QCOMPARE(send.sent(), stoppedAt);
    // Waiting 50 ms, ten paces of 5 ms, shows that no timer write follows the stop.
    QTest::qWait(50);
    QCOMPARE(written.size(), stoppedAt);
    QVERIFY(!send.isRunning());
}

void TestPacedSend::noPaceWritesAtOnce()
{
    QList<QByteArray> writes;
    PacedSend send([&](const QByteArray &bytes) { writes.append(bytes); });
    QSignalSpy finished(&send, &PacedSend::finished);
    // A pace of 0 writes everything in one call and finishes before start() returns.
    send.start("abc", 0);
    QCOMPARE(writes, QList<QByteArray>{"abc"});
    QCOMPARE(finished.count(), 1);
    QVERIFY(!send.isRunning());
}

void TestPacedSend::newStartReplacesTheRest()
{
    QByteArray written;
    PacedSend send([&](const QByteArray &bytes) { written += bytes; });
    send.start("aaaaaaaaaa", 20);
    // Each start writes its first byte at once, so "a" goes out before the second start drops the
    // nine bytes left, then sends "b" at once and "c" one pace later.
    send.start("bc", 1);
    QTRY_COMPARE(written, QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestPacedSend)
#include "tst_paced_send.moc"
