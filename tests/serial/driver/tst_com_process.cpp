// The port driver on virtual serial ports: open and close, line settings reaching the port,
// framing by the arrival times of the bytes, the frame-size bound, writes, and a device removed
// while open.

#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/reader_hand_over.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/driver/serial/com_process.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <termios.h>

namespace {

// Frames can never end by time.
constexpr int manualGap = 10000000;

QByteArray pattern(qsizetype n, int seed = 0)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xff);
    return bytes;
}

} // namespace

class TestComProcess : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    VirtualPorts m_ports;
    QList<QByteArray> m_frames;

    // A driver on port i whose frames are collected in m_frames.
    std::unique_ptr<ComProcess> driver(int i = 0)
    {
        auto process = std::make_unique<ComProcess>(VirtualPorts::portName(i));
        process->onFrame = [this](const QByteArray &frame) { m_frames.append(frame); };
        return process;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ports.create(5, &error), qPrintable(error));
    }

    void init() { m_frames.clear(); }

    void connectReconnectDisconnect()
    {
        auto process = driver();
        QVERIFY(!process->isConnected());
        QVERIFY(process->doConnect(LineSettings{}, 50));
        QVERIFY(process->isConnected());
        QVERIFY(m_ports.isPortOpen(0));
        // A second connect at driver level is refused and keeps the open port.
        QVERIFY(!process->doConnect(LineSettings{.baudrate = 9600}, 50));
        QVERIFY(process->isConnected());

        QElapsedTimer clock;
        clock.start();
        process->doDisconnect();
        qInfo("disconnect took %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(!process->isConnected());
        QVERIFY(!m_ports.isPortOpen(0));
        // The port is free again for another connect.
        QVERIFY(process->doConnect(LineSettings{}, 50));
        process->doDisconnect();
    }

    void entryConnectDoesNotReopen()
    {
        Com com(VirtualPorts::portName(0));
        QVERIFY(com.doConnect());
        QVERIFY(com.doConnect());
        QVERIFY(com.isConnected());
        com.doDisconnect();
        QVERIFY(!com.isConnected());
        QVERIFY(!m_ports.isPortOpen(0));
    }

    void connectFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("databits");
        QTest::newRow("no such port") << QStringLiteral("/dev/ttyVnone") << 8;
        QTest::newRow("empty name") << QString() << 8;
        // Opens, then the configuration is refused: the port must be closed again.
        QTest::newRow("refused data bits") << VirtualPorts::portName(1) << 42;
    }
    void connectFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, databits);
        ComProcess process(name);
        QTest::ignoreMessage(
            QtDebugMsg, qPrintable(QStringLiteral("open ") + name + QStringLiteral(" failed!")));
        QVERIFY(!process.doConnect(LineSettings{.databits = databits}, 50));
        QVERIFY(!process.isConnected());
        QVERIFY(!m_ports.isPortOpen(1));
        // The driver is usable afterwards.
        process.setComId(VirtualPorts::portName(1));
        QVERIFY(process.doConnect(LineSettings{}, 50));
        process.doDisconnect();
    }

    void portInUse()
    {
        auto first = driver(0);
        QVERIFY(first->doConnect(LineSettings{}, 50));
        ComProcess second(VirtualPorts::portName(0));
        // Opened exclusively by the first driver.
        QTest::ignoreMessage(QtDebugMsg, "open /dev/ttyV0 failed!");
        QVERIFY(!second.doConnect(LineSettings{}, 50));
        QVERIFY(first->isConnected());
    }

    void setComIdWhileOpen()
    {
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 50));
        process->setComId(VirtualPorts::portName(1));
        QCOMPARE(process->comId(), VirtualPorts::portName(0));
        process->doDisconnect();
        process->setComId(VirtualPorts::portName(1));
        QCOMPARE(process->comId(), VirtualPorts::portName(1));
    }

    void lineSettings_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("databits");
        QTest::addColumn<int>("stopbits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<speed_t>("speed");
        QTest::addColumn<tcflag_t>("size");
        QTest::addColumn<bool>("twoStop");
        QTest::addColumn<tcflag_t>("parityBits");
        // All rows on one port, in this order: each connect opens the port with the previous
        // row's settings still on it, as reconnecting with other settings does.
        QTest::newRow("115200 8N1") << 115200 << 8 << 1 << "None" << speed_t(B115200)
                                    << tcflag_t(CS8) << false << tcflag_t(0);
        QTest::newRow("9600 7E2") << 9600 << 7 << 2 << "Even" << speed_t(B9600) << tcflag_t(CS7)
                                  << true << tcflag_t(PARENB);
        QTest::newRow("9600 7E2 again") << 9600 << 7 << 2 << "Even" << speed_t(B9600)
                                        << tcflag_t(CS7) << true << tcflag_t(PARENB);
        QTest::newRow("19200 8O1") << 19200 << 8 << 1 << "Odd" << speed_t(B19200) << tcflag_t(CS8)
                                   << false << tcflag_t(PARENB | PARODD);
        QTest::newRow("57600 8E1") << 57600 << 8 << 1 << "Even" << speed_t(B57600) << tcflag_t(CS8)
                                   << false << tcflag_t(PARENB);
        // Stop bits other than 2 are 1.
        QTest::newRow("stop 3 is 1") << 38400 << 6 << 3 << "None" << speed_t(B38400)
                                     << tcflag_t(CS6) << false << tcflag_t(0);
    }
    void lineSettings()
    {
        QFETCH(int, baud);
        QFETCH(int, databits);
        QFETCH(int, stopbits);
        QFETCH(QString, parity);
        QFETCH(speed_t, speed);
        QFETCH(tcflag_t, size);
        QFETCH(bool, twoStop);
        QFETCH(tcflag_t, parityBits);
        auto process = driver(3);
        QVERIFY(process->doConnect(LineSettings{baud, databits, stopbits, parity}, 50));
        termios t{};
        QVERIFY(m_ports.portTermios(3, &t));
        QCOMPARE(cfgetospeed(&t), speed);
        QCOMPARE(t.c_cflag & CSIZE, size);
        QCOMPARE(bool(t.c_cflag & CSTOPB), twoStop);
        QCOMPARE(t.c_cflag & (PARENB | PARODD), parityBits);
        process->doDisconnect();
        QVERIFY(!m_ports.isPortOpen(3));
    }

    void configWhileOpen()
    {
        auto process = driver(4);
        LineSettings line{.baudrate = 9600};
        QVERIFY(process->doConnect(line, 50));
        auto frameIs = [&](speed_t speed, tcflag_t size, bool twoStop, tcflag_t parityBits) {
            termios t{};
            return m_ports.portTermios(4, &t) && cfgetospeed(&t) == speed &&
                   (t.c_cflag & CSIZE) == size && bool(t.c_cflag & CSTOPB) == twoStop &&
                   (t.c_cflag & (PARENB | PARODD)) == parityBits;
        };
        line.baudrate = 57600;
        process->doConfig(line);
        line.stopbits = 2;
        process->doConfig(line);
        QVERIFY(frameIs(B57600, CS8, true, 0));
        // Parity and data bits change on the open port; the same settings apply again.
        line.parity = QStringLiteral("Even");
        process->doConfig(line);
        QVERIFY(frameIs(B57600, CS8, true, PARENB));
        process->doConfig(line);
        QVERIFY(frameIs(B57600, CS8, true, PARENB));
        line.databits = 7;
        line.stopbits = 1;
        line.parity = QStringLiteral("Odd");
        process->doConfig(line);
        QVERIFY(frameIs(B57600, CS7, false, PARENB | PARODD));
        // A parity text the driver does not know leaves the port's parity alone.
        line.parity = QStringLiteral("Mark");
        process->doConfig(line);
        QVERIFY(frameIs(B57600, CS7, false, PARENB | PARODD));
        process->doConfig(LineSettings{.baudrate = 9600});
        QVERIFY(frameIs(B9600, CS8, false, 0));
        // Bytes still pass after the changes.
        QVERIFY(m_ports.writePeer(4, "after"));
        QTRY_COMPARE(m_frames.join(), QByteArray("after"));
        process->doDisconnect();
        // Without a port nothing happens and nothing throws.
        process->doConfig(LineSettings{.baudrate = 1200});
    }

    // Real timing with wide margins: a pause well below the gap keeps one frame, a pause well
    // above it (even one below two gaps, which a timer ticking with the gap as its period
    // could miss) gives two, however long after the connect the bytes come.
    void framingByTime_data()
    {
        QTest::addColumn<int>("afterConnect");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("frames");
        for (const int after : {0, 37, 71}) {
            QTest::addRow("%d ms after connect, pause 15 of 100", after) << after << 15 << 1;
            QTest::addRow("%d ms after connect, pause 185 of 100", after) << after << 185 << 2;
        }
    }
    void framingByTime()
    {
        QFETCH(int, afterConnect);
        QFETCH(int, pause);
        QFETCH(int, frames);
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 100));
        bool written = false;
        QTimer::singleShot(afterConnect, this, [&] {
            QVERIFY(m_ports.writePeer(0, "abc"));
            QTimer::singleShot(pause, this, [&] { written = m_ports.writePeer(0, "defg"); });
        });
        QTRY_VERIFY(written);
        QTRY_COMPARE(m_frames.join(), QByteArray("abcdefg"));
        QTRY_VERIFY(!process->framer().isWaiting());
        QCOMPARE(m_frames.size(), frames);
        if (frames == 2)
            QCOMPARE(m_frames.first(), QByteArray("abc"));
    }

    // A stream of small chunks (as a USB adapter hands them on) then a pause: the reader
    // reads a stream less often, but a pause well above the gap still ends the frame and one
    // well below it does not.
    void streamThenPause_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("frames");
        QTest::addRow("pause 40 of 100") << 40 << 1;
        QTest::addRow("pause 160 of 100") << 160 << 2;
    }
    void streamThenPause()
    {
        QFETCH(int, pause);
        QFETCH(int, frames);
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 100));
        const QByteArray stream = pattern(60);
        QTimer every;
        every.setTimerType(Qt::PreciseTimer);
        qsizetype sent = 0;
        bool written = false;
        connect(&every, &QTimer::timeout, this, [&] {
            QVERIFY(m_ports.writePeer(0, stream.mid(sent, 1)));
            if (++sent < stream.size())
                return;
            every.stop();
            QTimer::singleShot(pause, this, [&] { written = m_ports.writePeer(0, "defg"); });
        });
        every.start(1);
        QTRY_VERIFY(written);
        QTRY_COMPARE(m_frames.join(), stream + "defg");
        QCOMPARE(m_frames.size(), frames);
        if (frames == 2)
            QCOMPARE(m_frames.first(), stream);
    }

    void continuousStreamIsBounded()
    {
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 300));
        // Without any pause no frame ends by time; the bound still delivers at once, and the
        // rest one gap later.
        const QByteArray data = pattern(3 * GapFramer::kMaxFrame + 100);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_ports.writePeer(0, data));
        QTRY_COMPARE_WITH_TIMEOUT(m_frames.size(), 3, 2000);
        const qint64 boundFrames = clock.elapsed();
        for (const QByteArray &frame : m_frames)
            QCOMPARE(frame.size(), GapFramer::kMaxFrame);
        QTRY_COMPARE(m_frames.size(), 4);
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        qInfo("bound frames after %lld ms, the rest after %lld ms",
              static_cast<long long>(boundFrames), static_cast<long long>(clock.elapsed()));
        QCOMPARE(m_frames.join(), data);
    }

    void disconnectDiscardsBuffer()
    {
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, manualGap));
        ReaderHandOver::atOnce(*process);
        QVERIFY(m_ports.writePeer(0, "stale"));
        QTRY_VERIFY(!process->framer().buffer().isEmpty());
        process->doDisconnect();
        QVERIFY(process->doConnect(LineSettings{}, manualGap));
        QVERIFY(process->framer().buffer().isEmpty());
        process->framer().flush();
        QVERIFY(m_frames.isEmpty());
        process->doDisconnect();
    }

    void everyByteValuePassesBothWays()
    {
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 20));
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        QVERIFY(m_ports.writePeer(0, all));
        QTRY_COMPARE(m_frames.join(), all);
        process->doSend(all, {});
        QCOMPARE(m_ports.readPeer(0, 256, 2000), all);
    }

    void writesInOrder()
    {
        auto process = driver(0);
        QVERIFY(process->doConnect(LineSettings{}, 50));
        QList<qint64> done;
        const QByteArray big = pattern(200000);
        process->doSend(big, [&](const ComDriver::WriteResult &r) { done.append(r.written); });
        process->doSend("tail", [&](const ComDriver::WriteResult &r) { done.append(r.written); });
        // The peer drains the port while the writer works.
        const QByteArray got = m_ports.readPeer(0, big.size() + 4, 10000);
        QCOMPARE(got, big + "tail");
        QTRY_COMPARE(done, (QList<qint64>{big.size(), 4}));
    }

    void sendWhenClosed()
    {
        auto process = driver(0);
        std::optional<ComDriver::WriteResult> result;
        process->doSend("xy", [&](const ComDriver::WriteResult &r) { result = r; });
        QVERIFY(result);
        QCOMPARE(result->written, 0);
        QVERIFY(!result->error);
        QVERIFY(m_ports.readPeer(0, 1, 100).isEmpty());
    }

    void disconnectCompletesPendingWrites()
    {
        // Nobody reads the peer: the port's buffers fill and writes stay pending.
        auto process = driver(1);
        QVERIFY(process->doConnect(LineSettings{}, 50));
        QList<qint64> done;
        const QByteArray big = pattern(4 << 20);
        for (int i = 0; i < 3; ++i)
            process->doSend(big, [&](const ComDriver::WriteResult &r) { done.append(r.written); });
        // The first write is under way.
        QTRY_VERIFY(m_ports.unreadAtPeer(1) > 0);
        QElapsedTimer clock;
        clock.start();
        process->doDisconnect();
        qInfo("disconnect with pending writes took %lld ms",
              static_cast<long long>(clock.elapsed()));
        // Every send completed, in order: the first partly, the others not at all.
        QCOMPARE(done.size(), 3);
        QVERIFY(done[0] > 0 && done[0] < big.size());
        QCOMPARE(done[1], 0);
        QCOMPARE(done[2], 0);
        QVERIFY(!m_ports.isPortOpen(1));
        m_ports.readPeer(1, INT_MAX, 200);
    }

    void unplugWhileOpen()
    {
        LogCapture log;
        BusRecorder bus;
        // Without reconnecting: the entry stays closed.
        Com com(VirtualPorts::portName(2), ComOptions{.gapTime = manualGap, .reconnect = false});
        QVERIFY(com.doConnect());
        ReaderHandOver::atOnce(com);
        QVERIFY(m_ports.writePeer(2, "last words"));
        QTRY_COMPARE(ReaderHandOver::buffered(com), 10);
        m_ports.closePeer(2);
        // The driver notices, delivers what it had, logs once and closes itself.
        QTRY_VERIFY(!com.isConnected());
        QCOMPARE(com.recvText(), QStringLiteral("last words"));
        QTRY_COMPARE(bus.count(MEventType::update_right), 1);
        QCOMPARE(bus.events().last().data.toString(), com.options.id);
        QVERIFY(bus.count(MEventType::update_list) >= 1);
        // Whatever the port's threads handed over before they stopped has been taken.
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
        QVERIFY(log.withTag(QStringLiteral("MDATA")).first().contains(VirtualPorts::portName(2)));
        QVERIFY(!com.isWaitingForDevice());
        // The system's reason for the removed device, not a made-up one.
        QVERIFY2(log.withTag(QStringLiteral("MDATA")).first().contains(qt_error_string(EIO)),
                 qPrintable(log.withTag(QStringLiteral("MDATA")).first()));
        QString error;
        QVERIFY2(m_ports.replug(2, &error), qPrintable(error));
        QVERIFY(com.doConnect());
        com.doDisconnect();
    }

    void availablePortsListsVirtualPorts()
    {
        const QStringList ports = ComProcess::availablePorts();
        for (int i = 0; i < 3; ++i)
            QVERIFY2(ports.contains(VirtualPorts::portName(i)), qPrintable(ports.join(u' ')));
    }
};

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComProcess)
#include "tst_com_process.moc"
