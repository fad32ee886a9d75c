// Gap framing without a port: frames decided by the arrival times alone (on a clock the test
// moves), the frame-size bound, flushing, restarts, the hooks of a reader that holds bytes
// back, and the timer itself.

#include "support/log_capture.h"
#include "vl_lib/com/driver/gap_framer.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/vl_error.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QByteArray pattern(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7) & 0xff);
    return bytes;
}

// A time on the test clock, in (fractional) milliseconds from its start.
GapFramer::Clock::time_point at(double ms)
{
    return GapFramer::Clock::time_point(std::chrono::duration_cast<GapFramer::Clock::duration>(
        std::chrono::duration<double, std::milli>(ms)));
}

} // namespace

class TestGapFramer : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    GapFramer m_framer;
    QList<QByteArray> m_frames;
    GapFramer::Clock::time_point m_now;

    QString framesText() const
    {
        QStringList got;
        for (const QByteArray &frame : m_frames)
            got.append(QString::fromLatin1(frame));
        return got.join(u'|');
    }

    // Steps, separated by spaces, each at a time in ms on the test clock:
    // "+text@t" a chunk that arrived at t (appended at t), "c@t" what the timer runs, at t;
    // "f" a flush, "s@t" a new start, "x" a stop.
    void run(const QString &steps, int gap)
    {
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype mark = step.indexOf(u'@');
            const double t = mark < 0 ? 0 : step.mid(mark + 1).toDouble();
            const QString what = mark < 0 ? step : step.left(mark);
            if (mark >= 0)
                m_now = std::max(m_now, at(t));
            if (what.startsWith(u'+'))
                m_framer.append(what.mid(1).toLatin1(), at(t));
            else if (what == u"c")
                m_framer.check();
            else if (what == u"f")
                m_framer.flush();
            else if (what == u"s")
                m_framer.start(gap);
            else if (what == u"x")
                m_framer.stop();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

private slots:
    void init()
    {
        m_frames.clear();
        m_now = at(0);
        m_framer.onFrame = [this](const QByteArray &frame) { m_frames.append(frame); };
        m_framer.onPull = nullptr;
        m_framer.onHoldLimit = nullptr;
        m_framer.clock = [this] { return m_now; };
    }

    void cleanup()
    {
        m_framer.stop();
        m_framer.clock = &GapFramer::Clock::now;
    }

    void steps_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("frames");
        QTest::newRow("pause below the gap: one frame") << 50 << "+ab@0 +cd@49 c@99"
                                                        << "abcd";
        QTest::newRow("pause of the gap: two frames") << 50 << "+ab@0 +cd@50 c@100"
                                                      << "ab|cd";
        QTest::newRow("pause above the gap: two frames") << 50 << "+ab@0 +cd@120 c@170"
                                                         << "ab|cd";
        QTest::newRow("not yet a gap after the last byte") << 50 << "+abc@0 c@49.9"
                                                           << "";
        QTest::newRow("one gap after the last byte") << 50 << "+abc@0 c@50"
                                                     << "abc";
        QTest::newRow("bytes within the gap keep the frame open")
            << 50 << "+a@0 +b@40 +c@80 +d@120 c@169 c@170"
            << "abcd";
        // The thread looks late and takes in several chunks at once: their arrival times
        // still decide.
        QTest::newRow("late look, frames by arrival") << 50 << "+ab@0 +cd@60 +ef@70 c@500"
                                                      << "ab|cdef";
        QTest::newRow("late look, one frame") << 50 << "+ab@0 +cd@30 +ef@70 c@500"
                                              << "abcdef";
        QTest::newRow("empty checks deliver nothing") << 50 << "c@10 c@100"
                                                      << "";
        QTest::newRow("flush hands on the rest") << 50 << "+xy@0 f f"
                                                 << "xy";
        QTest::newRow("flush of nothing") << 50 << "f"
                                          << "";
        QTest::newRow("start discards the buffer") << 50 << "+stale@0 s@10 c@100"
                                                   << "";
        QTest::newRow("after a start, framing as before") << 50 << "+abc@0 s@10 +xyz@20 c@70"
                                                          << "xyz";
        QTest::newRow("stop keeps the buffer, start drops it") << 50 << "+ab@0 x c@100 s@110 c@200"
                                                               << "";
        // A gap of 0 or less is 1 ms.
        QTest::newRow("gap 0, within 1 ms") << 0 << "+a@0 +b@0.5 c@1.5"
                                            << "ab";
        QTest::newRow("gap 0, 1 ms apart") << 0 << "+a@0 +b@1 c@2"
                                           << "a|b";
        QTest::newRow("negative gap, 1 ms apart") << -5 << "+a@0 +b@1 c@2"
                                                  << "a|b";
    }
    void steps()
    {
        QFETCH(int, gap);
        QFETCH(QString, steps);
        QFETCH(QString, frames);
        m_framer.start(gap);
        run(steps, gap);
        QCOMPARE(framesText(), frames);
    }

    // The same bytes with the same pauses give the same frames wherever framing started:
    // there is no tick whose phase could matter.
    void pausesAloneDecide_data()
    {
        QTest::addColumn<double>("startedAt");
        QTest::addColumn<double>("pause");
        QTest::addColumn<QString>("frames");
        for (const double started : {0.0, 7.0, 23.0, 41.0, 49.5}) {
            QTest::addRow("start %g, pause 45 of 50", started) << started << 45.0 << "abc";
            QTest::addRow("start %g, pause 55 of 50", started) << started << 55.0 << "ab|c";
            QTest::addRow("start %g, pause 95 of 50", started) << started << 95.0 << "ab|c";
        }
    }
    void pausesAloneDecide()
    {
        QFETCH(double, startedAt);
        QFETCH(double, pause);
        QFETCH(QString, frames);
        run(QStringLiteral("s@%1").arg(startedAt), 50);
        // The timer's own looks: every millisecond from the first byte on.
        m_framer.append("a", at(100));
        m_framer.append("b", at(101));
        for (double t = 100; t <= 101 + pause + 60; t += 1) {
            if (t == 101 + pause)
                m_framer.append("c", at(t));
            m_now = at(t);
            m_framer.check();
        }
        QCOMPARE(framesText(), frames);
    }

    void boundDeliversAtOnce()
    {
        m_framer.start(50);
        // A stream without pauses never ends a frame by time; the bound still delivers.
        const QByteArray data = pattern(3 * GapFramer::kMaxFrame + 100);
        m_framer.append(QByteArrayView(data).first(1000), at(0));
        QVERIFY(m_frames.isEmpty());
        m_framer.append(QByteArrayView(data).sliced(1000), at(1));
        QCOMPARE(m_frames.size(), 3);
        for (const QByteArray &frame : std::as_const(m_frames))
            QCOMPARE(frame.size(), GapFramer::kMaxFrame);
        QCOMPARE(m_framer.buffer().size(), 100);
        // The rest waits for its gap like any frame.
        m_now = at(50);
        m_framer.check();
        QCOMPARE(m_frames.size(), 3);
        m_now = at(51);
        m_framer.check();
        QCOMPARE(m_frames.size(), 4);
        QCOMPARE(m_frames.join(), data);
    }

    void handlerThatStopsFramingKeepsTheRest()
    {
        m_framer.start(50);
        // A frame handler that closes the port stops framing: nothing more is split off.
        m_framer.onFrame = [this](const QByteArray &frame) {
            m_frames.append(frame);
            m_framer.stop();
        };
        m_framer.append(pattern(3 * GapFramer::kMaxFrame), at(0));
        QCOMPARE(m_frames.size(), 1);
        QCOMPARE(m_framer.buffer().size(), 2 * GapFramer::kMaxFrame);
    }

    void failingHandlerIsLogged()
    {
        LogCapture log;
        m_framer.start(50);
        m_framer.onFrame = [](const QByteArray &) { throw VlError(QStringLiteral("view broke")); };
        run(QStringLiteral("+abc@0 c@50"), 50);
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
        QVERIFY(m_framer.buffer().isEmpty());
        // Framing carries on.
        m_framer.onFrame = [this](const QByteArray &frame) { m_frames.append(frame); };
        run(QStringLiteral("+d@60 c@110"), 50);
        QCOMPARE(m_frames, QList<QByteArray>{QByteArray("d")});
    }

    // A reader that holds bytes back: the framer asks for them before it ends a frame, and
    // tells the reader how much it may hold.
    void heldBytesAreTakenInFirst_data()
    {
        QTest::addColumn<double>("heldAt");
        QTest::addColumn<QString>("framesAt60");
        QTest::addColumn<QString>("framesLater");
        // Arrived within the gap, handed over only when the timer looks: the frame goes on.
        QTest::newRow("held byte within the gap") << 30.0 << ""
                                                  << "abcd";
        // Stamped after the look began: the frame before it is complete.
        QTest::newRow("held byte stamped after the look") << 60.5 << "ab"
                                                          << "ab|cd";
    }
    void heldBytesAreTakenInFirst()
    {
        QFETCH(double, heldAt);
        QFETCH(QString, framesAt60);
        QFETCH(QString, framesLater);
        m_framer.start(50);
        std::optional<double> held = heldAt;
        m_framer.onPull = [&] {
            if (held)
                m_framer.append("cd", at(*std::exchange(held, std::nullopt)));
        };
        run(QStringLiteral("+ab@0 c@60"), 50);
        QCOMPARE(framesText(), framesAt60);
        run(QStringLiteral("c@200"), 50);
        QCOMPARE(framesText(), framesLater);
    }

    void holdLimitFollowsTheBuffer()
    {
        QList<qsizetype> limits;
        m_framer.onHoldLimit = [&](qsizetype bytes) { limits.append(bytes); };
        m_framer.start(50);
        QCOMPARE(m_framer.holdLimit(), 1);
        m_framer.append(pattern(1000), at(0));
        QCOMPARE(m_framer.holdLimit(), GapFramer::kMaxFrame - 1000);
        m_framer.append(pattern(GapFramer::kMaxFrame), at(1));
        QCOMPARE(m_framer.holdLimit(), GapFramer::kMaxFrame - 1000);
        m_now = at(51);
        m_framer.check();
        QCOMPARE(m_framer.holdLimit(), 1);
        QCOMPARE(limits, (QList<qsizetype>{1, GapFramer::kMaxFrame - 1000,
                                           GapFramer::kMaxFrame - 1000, 1}));
        QCOMPARE(m_framer.due(), std::nullopt);
    }

    // A reader that times the gaps itself: no timer, the first byte may wait in the reader
    // too, and check() (called when the reader reports a passed gap) decides as before.
    void withoutOwnTimer()
    {
        QList<qsizetype> limits;
        m_framer.onHoldLimit = [&](qsizetype bytes) { limits.append(bytes); };
        m_framer.setOwnTimer(false);
        m_framer.start(50);
        QCOMPARE(m_framer.holdLimit(), GapFramer::kMaxFrame);
        m_framer.append("ab", at(0));
        QVERIFY(!m_framer.isWaiting());
        QCOMPARE(m_framer.holdLimit(), GapFramer::kMaxFrame - 2);
        run(QStringLiteral("c@30 +cd@40 c@89"), 50);
        QVERIFY(m_frames.isEmpty());
        QVERIFY(!m_framer.isWaiting());
        run(QStringLiteral("c@90"), 50);
        QCOMPARE(framesText(), QStringLiteral("abcd"));
        QCOMPARE(limits.last(), GapFramer::kMaxFrame);
        m_framer.setOwnTimer(true);
        QCOMPARE(m_framer.holdLimit(), 1);
    }

    // On the real clock: the frame comes one gap after the last byte, not before, and the
    // timer is only armed while bytes wait.
    void timerHandsOnAfterTheGap_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("least");
        QTest::newRow("40 ms") << 40 << 40;
        // A gap of 0 or less is 1 ms, not a busy loop.
        QTest::newRow("0 ms") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
    }
    void timerHandsOnAfterTheGap()
    {
        QFETCH(int, gap);
        QFETCH(int, least);
        m_framer.clock = &GapFramer::Clock::now;
        m_framer.start(gap);
        QVERIFY(m_framer.isRunning());
        QVERIFY(!m_framer.isWaiting());
        QElapsedTimer sinceLast;
        m_framer.append("abc");
        sinceLast.start();
        QVERIFY(m_framer.isWaiting());
        QTRY_COMPARE(m_frames, QList<QByteArray>{QByteArray("abc")});
        QVERIFY2(sinceLast.elapsed() >= least, qPrintable(QString::number(sinceLast.elapsed())));
        QVERIFY(!m_framer.isWaiting());
        m_framer.stop();
        QVERIFY(!m_framer.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestGapFramer)
#include "tst_gap_framer.moc"
