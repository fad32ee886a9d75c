// The receive and send pipeline of a port entry on virtual serial ports: display text and
// the receive file, echo and counting after the write, activity countdowns, repeat and file
// sends, and auto-replies answered over the port.

#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/reader_hand_over.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Frames never end by time.
constexpr int manualGap = 10000000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestComPipeline : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    VirtualPorts m_ports;
    QTemporaryDir m_dir;

    // What the program writes to port i, reading while the event loop runs.
    QByteArray collect(int i, qsizetype n, int timeoutMs = 3000)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            got += m_ports.readPeer(i, int(n - got.size()), 5);
        }
        return got;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ports.create(2, &error), qPrintable(error));
        QVERIFY(m_dir.isValid());
        MConfig::instance().workPath = m_dir.path();
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("device"));
        list->autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                              .recvMatch = QStringLiteral("01 03"),
                              .recvMatchHex = true,
                              .sendStr = QStringLiteral("01 03 02 00 2a"),
                              .sendHex = true}));
        list->autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Contains,
                              .recvMatch = QStringLiteral("?"),
                              .sendStr = QStringLiteral("ok"),
                              .sendReturn = true,
                              .sendEcho = true}));
        AutoReplyManager::instance().lists.append(list);
    }

    void receiveTextAndFile()
    {
        BusRecorder bus;
        Com com(VirtualPorts::portName(0),
                ComOptions{.gapTime = 20,
                           .recvHex = true,
                           .showSend = true,
                           .recvSave = true,
                           .recvFileName = m_dir.path() + QStringLiteral("/logs/S_%S.log")});
        QVERIFY(com.doConnect());
        const QString path = m_dir.path() + QStringLiteral("/logs/S_ttyV0.log");
        QCOMPARE(*com.recvFilePath(), path);
        QVERIFY(QFile::exists(path));
        for (const QByteArray &frame : {QByteArray("\x41\x42\x0d\x0a"), QByteArray("\xe4\x00", 2),
                                        QByteArray(10000, '\x55')}) {
            const qsizetype before = com.comState.recvCount;
            QVERIFY(m_ports.writePeer(0, frame));
            QTRY_COMPARE(com.comState.recvCount, before + frame.size());
        }
        QCOMPARE(com.doSend(QStringLiteral("hi")), 2);
        QCOMPARE(m_ports.readPeer(0, 2, 2000), QByteArray("hi"));
        QTRY_COMPARE(com.comState.sendCount, 2);
        com.doDisconnect();
        const QString text = com.recvText();
        QVERIFY(text.startsWith(QStringLiteral("[RECV:]41 42 0d 0a\n[RECV:]e4 00\n[RECV:]55 55")));
        QVERIFY(text.endsWith(QStringLiteral("55\n[SEND:]68 69\n")));
        // The bound splits the 10000-byte burst into 8192 + 1808 bytes.
        QCOMPARE(text.count(QStringLiteral("[RECV:]")), 4);
        QCOMPARE(QString::fromUtf8(readFile(path)), text);
        QTRY_VERIFY(bus.count(MEventType::show_recv) >= 1);

        // Reconnecting starts a fresh file.
        QVERIFY(com.doConnect());
        QCOMPARE(readFile(path), QByteArray());
        com.doDisconnect();
    }

    void plainTextIsUtf8InFile()
    {
        auto com = std::make_unique<Com>(
            VirtualPorts::portName(0),
            ComOptions{.gapTime = 20,
                       .recvSave = true,
                       .recvFileName = m_dir.path() + QStringLiteral("/plain.log")});
        QVERIFY(com->doConnect());
        QVERIFY(m_ports.writePeer(0, QByteArray("caf\xe9\r\n")));
        QTRY_COMPARE(com->comState.recvCount, 6);
        // The entry is destroyed while its text still waits to be written.
        const QString path = *com->recvFilePath();
        com.reset();
        QCOMPARE(readFile(path), QStringLiteral("caf\u00e9\r\n").toUtf8());
    }

    void echoFollowsTheWrite()
    {
        Com com(VirtualPorts::portName(1), ComOptions{.showSend = true});
        QVERIFY(com.doConnect());
        // Nobody reads the peer yet: the second send waits behind the first.
        const QByteArray big(2 << 20, 'x');
        com.doSendBytes(big);
        com.doSend(QStringLiteral("end"));
        QCOMPARE(com.sendActive, 6);
        // The first write is under way and cannot end while nobody reads.
        QTRY_VERIFY(m_ports.unreadAtPeer(1) > 0);
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(com.comState.sendCount, 0);
        QVERIFY(com.recvText().isEmpty());
        QCOMPARE(m_ports.readPeer(1, big.size() + 3, 10000).size(), big.size() + 3);
        QTRY_COMPARE(com.comState.sendCount, big.size() + 3);
        QVERIFY(com.recvText().endsWith(QStringLiteral("x\n[SEND:]end\n")));
        // The receive text keeps only the last part of the 2 MiB echo.
        QCOMPARE(com.recvText().size(), Com::kMaxRecvText);
        QCOMPARE(com.recvText().count(u'x'), Com::kMaxRecvText - 12);
    }

    void writeErrorIsLoggedAndNotCounted()
    {
        LogCapture log;
        Com com(VirtualPorts::portName(1), ComOptions{.showSend = true});
        QVERIFY(com.doConnect());
        m_ports.closePeer(1);
        com.doSend(QStringLiteral("lost"));
        QTRY_VERIFY(!com.isConnected());
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(com.comState.sendCount, 0);
        // One line for the lost port; a failed write adds one more, never an echo.
        const qsizetype lines = log.withTag(QStringLiteral("MDATA")).size();
        QVERIFY(lines >= 1 && lines <= 2);
        // The echo of a send made while the port still looked open, at most; the note of the
        // lost device may follow it.
        QStringList data = com.recvText().split(u'\n', Qt::SkipEmptyParts);
        data.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("***")); });
        QVERIFY2(data.isEmpty() || data == QStringList{QStringLiteral("[SEND:]lost")},
                 qPrintable(com.recvText()));
        QString error;
        QVERIFY2(m_ports.replug(1, &error), qPrintable(error));
    }

    void activityCountdown()
    {
        ComManager manager;
        auto com =
            std::make_shared<Com>(VirtualPorts::portName(0), ComOptions{.gapTime = manualGap});
        manager.addCom(com);
        QVERIFY(com->doConnect());
        ReaderHandOver::atOnce(*com);
        BusRecorder bus;
        QVERIFY(m_ports.writePeer(0, "ping"));
        // The whole frame has arrived: handed on at once, as a lost port does.
        QTRY_COMPARE(ReaderHandOver::buffered(*com), 4);
        ReaderHandOver::flush(*com);
        QCOMPARE(com->comState.recvCount, 4);
        // The mark lights at the next tick of the window, which sees the count grown.
        QCOMPARE(com->recvActive, 0);
        QVERIFY(BusRecorder::waitForDelivery());
        const qsizetype before = bus.count(MEventType::update_list);
        QList<int> seen;
        QList<qsizetype> events;
        for (int i = 0; i < 7; ++i) {
            manager.tick();
            QCoreApplication::processEvents();
            seen.append(com->recvActive);
            events.append(bus.count(MEventType::update_list) - before);
        }
        QCOMPARE(seen, (QList<int>{5, 4, 3, 2, 1, 0, 0}));
        // One list update when it lights, one when it goes out.
        QCOMPARE(events, (QList<qsizetype>{1, 1, 1, 1, 1, 2, 2}));

        // A send lights the other mark; closing puts it out at the next tick.
        com->doSend(QStringLiteral("x"));
        QTRY_COMPARE(com->comState.sendCount, 1);
        manager.tick();
        QCOMPARE(com->sendActive, 5);
        com->doDisconnect();
        manager.tick();
        QCOMPARE(com->sendActive, 0);
        m_ports.readPeer(0, 1, 500);
    }

    void repeatOverThePort()
    {
        Com com(VirtualPorts::portName(0), ComOptions{.sendHex = true,
                                                      .sendRepeat = true,
                                                      .sendRepeatMs = 10,
                                                      .sendStr = QStringLiteral("a5")});
        QVERIFY(com.doConnect());
        com.startRepeatTimer();
        const QByteArray got = collect(0, 5);
        com.stopRepeatTimer();
        QCOMPARE(got.left(5), QByteArray(5, '\xa5'));
        QTRY_VERIFY(com.comState.sendCount >= 5);
        com.doDisconnect();
    }

    void fileSends()
    {
        const QString path = m_dir.path() + QStringLiteral("/send.bin");
        QByteArray content(70000, Qt::Uninitialized);
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 13);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        Com com(VirtualPorts::portName(0), ComOptions{.sendFile = true, .sendFileName = path});
        QVERIFY(com.doConnect());
        com.doSendFile();
        QCOMPARE(m_ports.readPeer(0, content.size(), 5000), content);
        QTRY_COMPARE(com.comState.sendCount, content.size());
        // A missing file or file mode off sends nothing.
        com.options.sendFileName = path + QStringLiteral(".missing");
        com.doSendFile();
        com.options.sendFileName = path;
        com.options.sendFile = false;
        com.doSendFile();
        QVERIFY(m_ports.readPeer(0, 1, 200).isEmpty());
        QCOMPARE(com.sendActive, 6);
        com.doDisconnect();
    }

    void autoReplyOverThePort()
    {
        Com com(VirtualPorts::portName(0),
                ComOptions{.gapTime = 10,
                           .recvHex = true,
                           .showSend = true,
                           .autoReplyEnable = true,
                           .autoReplyName = QStringLiteral("device")},
                ComManager::instance().services());
        QVERIFY(com.autoReplyList);
        QVERIFY(com.doConnect());
        QVERIFY(m_ports.writePeer(0, QByteArray("\x01\x03\x00\x10", 4)));
        const QByteArray first = collect(0, 5);
        QCOMPARE(first, QByteArray("\x01\x03\x02\x00\x2a", 5));
        // Two rules answer in list order, as two writes: the head rule, then the echo.
        QVERIFY(m_ports.writePeer(0, QByteArray("\x01\x03?", 3)));
        QCOMPARE(collect(0, 8), QByteArray("\x01\x03\x02\x00\x2a\x01\x03?", 8));
        QTRY_COMPARE(com.comState.sendCount, 13);
        QCOMPARE(com.comState.recvCount, 7);
        const QStringList lines = com.recvText().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines,
                 (QStringList{"[RECV:]01 03 00 10", "[SEND:]01 03 02 00 2a", "[RECV:]01 03 3f",
                              "[SEND:]01 03 02 00 2a", "[SEND:]01 03 3f"}));
        // Switched off: nothing answers.
        com.options.autoReplyEnable = false;
        com.syncSettings();
        QVERIFY(m_ports.writePeer(0, QByteArray("\x01\x03", 2)));
        QVERIFY(collect(0, 1, 300).isEmpty());
        com.doDisconnect();
    }

    void framesHandedOnAtTheirGap()
    {
        // A frame is answered one gap after its last byte, not at the reader's next poll
        // (kWaitMs = 100 ms later): the reply comes well within the gap plus 50 ms.
        Com com(VirtualPorts::portName(1),
                ComOptions{.gapTime = 10,
                           .autoReplyEnable = true,
                           .autoReplyName = QStringLiteral("device")},
                ComManager::instance().services());
        QVERIFY(com.doConnect());
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            QVERIFY(m_ports.writePeer(1, QByteArray("\x01\x03", 2)));
            clock.start();
            QCOMPARE(m_ports.readPeer(1, 5, 2000), QByteArray("\x01\x03\x02\x00\x2a", 5));
            QVERIFY2(clock.elapsed() < 10 + 50,
                     qPrintable(QStringLiteral("frame %1 answered after %2 ms")
                                    .arg(i)
                                    .arg(clock.elapsed())));
        }
        com.doDisconnect();
    }

    void linesCarryTheirOwnTimesIntoThePlot()
    {
        // A sensor that never pauses for the gap: its lines come in one frame, and each is
        // plotted at the time its end arrived rather than all at the frame's time.
        Com com(VirtualPorts::portName(0), ComOptions{.gapTime = 2000});
        QVERIFY(com.doConnect());
        com.setPlotCollecting(true);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i) {
            QVERIFY(m_ports.writePeer(0, QByteArray::number(i) + '\n'));
            // The device's own pace, 30 ms a line.
            QTest::qSleep(30);
        }
        const double span = double(clock.elapsed()) / 1000.0;
        QList<PlotRow> rows;
        QTRY_VERIFY_WITH_TIMEOUT((rows += com.takePlotRows(), rows.size() == 10), 10000);
        QList<double> times;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].values.first().value, double(i));
            times.append(rows[i].t);
        }
        QVERIFY(std::is_sorted(times.cbegin(), times.cend()));
        // Spread over the writes' span, not one time for the whole frame.
        QVERIFY2(times.last() - times.first() > span / 2,
                 qPrintable(QStringLiteral("%1 s of lines plotted over %2 s")
                                .arg(span)
                                .arg(times.last() - times.first())));
        QVERIFY(com.comState.recvCount.load() == 20);
        com.doDisconnect();
    }
};

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComPipeline)
#include "tst_com_pipeline.moc"
