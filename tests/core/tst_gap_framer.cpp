// Gap framing without a port: frames by stable length from tick to tick, the frame-size
// bound, flushing, restarts, and the timer itself.

#include "support/log_capture.h"
#include "vl_lib/com/gap_framer.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/vl_error.h"

#include <QTest>

namespace {

// Frames can never come from the timer: the tests tick by hand.
constexpr int kManualGap = 10000000;

QByteArray pattern(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7) & 0xff);
    return bytes;
}

} // namespace

class TestGapFramer : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    GapFramer m_framer;
    QList<QByteArray> m_frames;

private slots:
    void init()
    {
        m_frames.clear();
        m_framer.onFrame = [this](const QByteArray &frame) { m_frames.append(frame); };
        m_framer.start(kManualGap);
    }

    void cleanup() { m_framer.stop(); }

    // Steps, separated by spaces: "+text" a received chunk, "t" a tick, "f" a flush,
    // "s" a new start, "x" a stop. The frames delivered, in order, joined by "|".
    void steps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("frames");
        QTest::newRow("same length at two ticks") << "+abc t t"
                                                  << "abc";
        QTest::newRow("one tick is not enough") << "+abc t"
                                                << "";
        QTest::newRow("growth between ticks waits") << "+123 t +45 t t"
                                                    << "12345";
        QTest::newRow("burst across a tick stays whole") << "t +12345 t +678 t t t t"
                                                         << "12345678";
        QTest::newRow("empty ticks deliver nothing") << "t t t"
                                                     << "";
        QTest::newRow("two bursts, two frames") << "+ab t t +cd t t"
                                                << "ab|cd";
        QTest::newRow("chunks between every tick never settle") << "+a t +b t +c t"
                                                                << "";
        QTest::newRow("flush hands on the rest") << "+xy t f f"
                                                 << "xy";
        QTest::newRow("flush of nothing") << "f"
                                          << "";
        QTest::newRow("start discards the buffer") << "+stale t s t t"
                                                   << "";
        QTest::newRow("start forgets the length seen") << "+abc t s +xyz t"
                                                       << "";
        QTest::newRow("after a start, framing as before") << "+abc t s +xyz t t"
                                                          << "xyz";
        QTest::newRow("stop keeps the buffer, start drops it") << "+ab x s t t"
                                                               << "";
    }
    void steps()
    {
        QFETCH(QString, steps);
        QFETCH(QString, frames);
        for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step.startsWith(u'+'))
                m_framer.append(step.mid(1).toLatin1());
            else if (step == u"t")
                m_framer.tick();
            else if (step == u"f")
                m_framer.flush();
            else if (step == u"s")
                m_framer.start(kManualGap);
            else if (step == u"x")
                m_framer.stop();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QStringList got;
        for (const QByteArray &frame : std::as_const(m_frames))
            got.append(QString::fromLatin1(frame));
        QCOMPARE(got.join(u'|'), frames);
    }

    void boundDeliversAtOnce()
    {
        // A stream without pauses never gives a stable length; the bound still delivers.
        const QByteArray data = pattern(3 * GapFramer::kMaxFrame + 100);
        m_framer.append(data.left(1000));
        QVERIFY(m_frames.isEmpty());
        m_framer.append(data.mid(1000));
        QCOMPARE(m_frames.size(), 3);
        for (const QByteArray &frame : std::as_const(m_frames))
            QCOMPARE(frame.size(), GapFramer::kMaxFrame);
        QCOMPARE(m_framer.buffer().size(), 100);
        m_framer.tick();
        m_framer.tick();
        QCOMPARE(m_frames.size(), 4);
        QCOMPARE(m_frames.join(), data);
    }

    void handlerThatStopsFramingKeepsTheRest()
    {
        // A frame handler that closes the port stops framing: nothing more is split off.
        m_framer.onFrame = [this](const QByteArray &frame) {
            m_frames.append(frame);
            m_framer.stop();
        };
        m_framer.append(pattern(3 * GapFramer::kMaxFrame));
        QCOMPARE(m_frames.size(), 1);
        QCOMPARE(m_framer.buffer().size(), 2 * GapFramer::kMaxFrame);
    }

    void failingHandlerIsLogged()
    {
        LogCapture log;
        m_framer.onFrame = [](const QByteArray &) { throw VlError(QStringLiteral("view broke")); };
        m_framer.append("abc");
        m_framer.tick();
        m_framer.tick();
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
        QVERIFY(m_framer.buffer().isEmpty());
        // Framing carries on.
        m_framer.onFrame = [this](const QByteArray &frame) { m_frames.append(frame); };
        m_framer.append("d");
        m_framer.tick();
        m_framer.tick();
        QCOMPARE(m_frames, QList<QByteArray>{QByteArray("d")});
    }

    void timerTicksWithTheGap_data()
    {
        QTest::addColumn<int>("gap");
        QTest::newRow("20 ms") << 20;
        // A gap of 0 or less ticks every millisecond instead of spinning.
        QTest::newRow("0 ms") << 0;
        QTest::newRow("negative") << -5;
    }
    void timerTicksWithTheGap()
    {
        QFETCH(int, gap);
        m_framer.start(gap);
        QVERIFY(m_framer.isRunning());
        m_framer.append("abc");
        QTRY_COMPARE(m_frames, QList<QByteArray>{QByteArray("abc")});
        m_framer.stop();
        QVERIFY(!m_framer.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestGapFramer)
#include "tst_gap_framer.moc"
