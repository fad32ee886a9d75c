// Network ports against a real ser2net serving virtual serial ports on 127.0.0.1, once as
// telnet with RFC 2217 and once as raw TCP: bytes both ways, line settings and modem lines
// reaching the port, a 10 MB flood, auto-replies, ser2net ending mid-stream, and connects that
// are refused, not answered or not negotiated, none of them holding the event loop.

#include "ser2net_server.h"
#include "support/frame_tap.h"
#include "support/port_probe.h"
#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/silent_port.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/driver/net/com_network.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

namespace {

constexpr int kTelnet = 0; // ser2net's port index and virtual port of the RFC 2217 service
constexpr int kRaw = 1;    // and of the raw TCP one

// Every byte value, then runs of 0xFF and 0x00.
QByteArray awkwardBytes()
{
    QByteArray bytes;
    for (int v = 0; v < 256; ++v)
        bytes.append(char(v));
    bytes += QByteArray(300, '\xff') + QByteArray(300, '\0') + QByteArray("\xff\0\xff\r\0\r\n", 7);
    return bytes;
}

// Waits for an entry's connect to finish; the outcome.
std::optional<ComDriver::ConnectResult> connectAndWait(Com &com, int timeoutMs = 5000)
{
    std::optional<ComDriver::ConnectResult> outcome;
    com.doConnectAsync([&outcome](const ComDriver::ConnectResult &r) { outcome = r; });
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return outcome;
}

} // namespace

class TestComNetwork : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    VirtualPorts m_ports;
    Ser2NetServer m_server;

    // What the program writes to port i, reading while the event loop runs.
    QByteArray collect(int i, qsizetype n, int timeoutMs = 5000)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            got += m_ports.readPeer(i, int(n - got.size()), 5);
        }
        return got;
    }

    // Writes to port i from another thread while the event loop runs here.
    bool feed(int i, const QByteArray &bytes, const std::function<bool()> &until,
              int timeoutMs = 60000)
    {
        std::atomic<bool> written = false;
        std::thread writer([&] {
            for (qsizetype at = 0; at < bytes.size(); at += 65536)
                m_ports.writePeer(i, bytes.mid(at, 65536), 20000);
            written = true;
        });
        QDeadlineTimer deadline(timeoutMs);
        while (!(written && until()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        writer.join();
        return until();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(VirtualPorts::shareWithPrograms(&error), qPrintable(error));
        QVERIFY2(m_ports.create(4, &error), qPrintable(error));
        QCOMPARE(m_server.serve(VirtualPorts::portName(kTelnet), Ser2NetServer::Protocol::Rfc2217),
                 kTelnet);
        QCOMPARE(m_server.serve(VirtualPorts::portName(kRaw), Ser2NetServer::Protocol::RawTcp),
                 kRaw);
        QVERIFY2(m_server.start(&error), qPrintable(error));
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("device"));
        list->autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                              .recvMatch = QStringLiteral("01 03"),
                              .recvMatchHex = true,
                              .sendStr = QStringLiteral("01 03 02 ff 2a"),
                              .sendHex = true}));
        AutoReplyManager::instance().lists.append(list);
    }

    void cleanupTestCase() { m_server.stop(); }

    // Every byte value and runs of 0xFF and 0x00 pass unchanged both ways, and are counted
    // as the data they are (not as the escaped bytes on the wire).
    void bytesBothWays_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("rfc2217") << kTelnet;
        QTest::newRow("raw tcp") << kRaw;
    }
    void bytesBothWays()
    {
        QFETCH(int, port);
        Com com(m_server.portName(port), ComOptions{.gapTime = 20});
        FrameTap received(com);
        const auto outcome = connectAndWait(com);
        QVERIFY(outcome);
        QVERIFY2(outcome->ok, qPrintable(outcome->reason));
        QVERIFY(com.isConnected());

        const QByteArray bytes = awkwardBytes();
        com.doSendBytes(bytes);
        QCOMPARE(collect(port, bytes.size()), bytes);
        QTRY_COMPARE(com.comState.sendCount, bytes.size());

        QVERIFY(m_ports.writePeer(port, bytes));
        QTRY_COMPARE(received.size(), bytes.size());
        QCOMPARE(received.bytes(), bytes);
        QCOMPARE(com.comState.recvCount, bytes.size());
        com.doDisconnect();
        QVERIFY(!com.isConnected());
        // Nothing more arrives at the device.
        QVERIFY(collect(port, 1, 200).isEmpty());
    }

    // Baud rate, data bits, parity and stop bits reach the port's termios through ser2net, at
    // connect and when changed while open; so do DTR and RTS, and the modem inputs come back.
    void lineSettingsReachThePort()
    {
        Com com(m_server.portName(kTelnet), ComOptions{.line = {.baudrate = 9600,
                                                                .databits = 7,
                                                                .stopbits = 2,
                                                                .parity = QStringLiteral("Even")}});
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        auto termiosIs = [this](speed_t speed, tcflag_t size, bool parity, bool odd, bool two) {
            termios tio{};
            if (!m_ports.portTermios(kTelnet, &tio))
                return false;
            return cfgetospeed(&tio) == speed && (tio.c_cflag & CSIZE) == size &&
                   bool(tio.c_cflag & PARENB) == parity &&
                   (!parity || bool(tio.c_cflag & PARODD) == odd) &&
                   bool(tio.c_cflag & CSTOPB) == two;
        };
        QTRY_VERIFY(termiosIs(B9600, CS7, true, false, true));

        com.setLine(
            {.baudrate = 57600, .databits = 8, .stopbits = 1, .parity = QStringLiteral("Odd")});
        QTRY_VERIFY(termiosIs(B57600, CS8, true, true, false));
        com.setParity(QStringLiteral("None"));
        com.setDatabits(6);
        QTRY_VERIFY(termiosIs(B57600, CS6, false, false, false));

        QVERIFY(onDriver(com, [&](ComDriver &d) { return d.setDtr(false); }));
        QTRY_COMPARE(m_ports.modemLines(kTelnet) & (TIOCM_DTR | TIOCM_RTS), TIOCM_RTS);
        QVERIFY(onDriver(com, [&](ComDriver &d) { return d.setRts(false); }));
        QTRY_COMPARE(m_ports.modemLines(kTelnet) & (TIOCM_DTR | TIOCM_RTS), 0);
        QVERIFY(onDriver(com, [&](ComDriver &d) { return d.setDtr(true); }));
        QTRY_COMPARE(m_ports.modemLines(kTelnet) & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR);
        QVERIFY(onDriver(com, [&](ComDriver &d) { return d.sendBreak(20); }));

        m_ports.setModemInputs(kTelnet, TIOCM_CTS | TIOCM_RNG);
        QTRY_COMPARE(onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }).value_or(ComDriver::ModemInputs{.dsr = true}),
                     (ComDriver::ModemInputs{.cts = true, .ri = true}));
        m_ports.setModemInputs(kTelnet, TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
        QTRY_COMPARE(onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }).value_or(ComDriver::ModemInputs{}),
                     (ComDriver::ModemInputs{.cts = true, .dsr = true, .dcd = true}));
        QCOMPARE(onDriver(com, [&](ComDriver &d) { return d.lineErrors(); }), ComDriver::LineErrorCounts{});
        com.doDisconnect();
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }));
    }

    // On raw TCP the line settings do not apply: the port keeps what ser2net set.
    void rawTcpHasNoLineControl()
    {
        Com com(m_server.portName(kRaw), ComOptions{.line = {.baudrate = 9600, .databits = 7}});
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.setDtr(false); }));
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.setRts(false); }));
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.sendBreak(20); }));
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }));
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.lineErrors(); }));
        com.setBaudrate(300);
        // A round trip shows that anything sent by now has reached the port.
        QVERIFY(m_ports.writePeer(kRaw, "ping"));
        QTRY_COMPARE(com.comState.recvCount, 4);
        termios tio{};
        QVERIFY(m_ports.portTermios(kRaw, &tio));
        QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(m_ports.modemLines(kRaw) & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
        com.doDisconnect();
    }

    // 10 MB of every byte value (a quarter of it 0xFF) from the device: every byte arrives, in
    // order.
    void floodOfTenMegabytes_data() { bytesBothWays_data(); }
    void floodOfTenMegabytes()
    {
        QFETCH(int, port);
        constexpr qsizetype total = 10 << 20;
        QByteArray bytes(total, Qt::Uninitialized);
        for (qsizetype i = 0; i < total; ++i)
            bytes[i] = (i & 3) == 0 ? char(0xff) : char((i * 131 + (i >> 12)) & 0xff);
        Com com(m_server.portName(port), ComOptions{.gapTime = 10});
        FrameTap tap(com);
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        // A raw TCP connection is up before ser2net has opened the device, which may drop what
        // the device sent meanwhile: a byte through to the device shows that it is open.
        com.doSendBytes(QByteArray(1, '\0'));
        QCOMPARE(collect(port, 1), QByteArray(1, '\0'));
        QVERIFY(feed(port, bytes, [&] { return com.comState.recvCount >= total; }));
        QCOMPARE(com.comState.recvCount.load(), total);
        QCOMPARE(QCryptographicHash::hash(tap.bytes(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        com.doDisconnect();
    }

    // An auto-reply rule answers the device over the network; the 0xFF of the reply arrives
    // as one byte.
    void autoReplyOverTheNetwork_data() { bytesBothWays_data(); }
    void autoReplyOverTheNetwork()
    {
        QFETCH(int, port);
        Com com(m_server.portName(port),
                ComOptions{.gapTime = 10,
                           .recvHex = true,
                           .showSend = true,
                           .autoReplyEnable = true,
                           .autoReplyName = QStringLiteral("device")},
                ComManager::instance().services());
        QVERIFY(com.autoReplyList);
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(m_ports.writePeer(port, QByteArray("\x01\x03\x00\x10", 4)));
            QCOMPARE(collect(port, 5), QByteArray("\x01\x03\x02\xff\x2a", 5));
        }
        QTRY_COMPARE(com.comState.sendCount, 15);
        QCOMPARE(com.comState.recvCount, 12);
        QVERIFY(com.recvText().endsWith(QStringLiteral("[RECV:]01 03 00 10\n"
                                                       "[SEND:]01 03 02 ff 2a\n")));
        com.doDisconnect();
    }

    // ser2net ends while the device streams: one error line, the port closed and announced,
    // what came before delivered; a new connect is refused and says so.
    void ser2netStoppedMidStream()
    {
        constexpr int device = 2;
        Ser2NetServer server;
        server.serve(VirtualPorts::portName(device), Ser2NetServer::Protocol::Rfc2217);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // Without reconnecting: the entry stays closed.
        Com com(server.portName(0), ComOptions{.gapTime = 10, .reconnect = false});
        FrameTap streamed(com);
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        LogCapture log;
        BusRecorder bus;
        std::atomic<bool> stop = false;
        std::thread streaming([&] {
            const QByteArray chunk(4096, 'x');
            while (!stop)
                m_ports.writePeer(device, chunk, 100);
        });
        QTRY_VERIFY(com.comState.recvCount > 100000);
        server.stop();
        QTRY_VERIFY(!com.isConnected());
        stop = true;
        streaming.join();
        QVERIFY(!com.isConnecting());
        QVERIFY(BusRecorder::waitForDelivery());
        const QStringList errors = log.withTag(QStringLiteral("MDATA"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(server.portName(0)), qPrintable(errors.first()));
        QCOMPARE(bus.count(MEventType::update_right), 1);
        // The stream arrived whole up to the end: every byte is an "x".
        QCOMPARE(streamed.size(), com.comState.recvCount.load());
        QCOMPARE(streamed.bytes().count('x'), streamed.size());

        const qint64 sent = com.comState.sendCount;
        QCOMPARE(com.doSend(QStringLiteral("x")), 1);
        QTRY_VERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(com.comState.sendCount, sent);
        const auto again = connectAndWait(com);
        QVERIFY(again && !again->ok && !again->cancelled);
        QVERIFY2(again->reason.contains(QStringLiteral("拒绝")), qPrintable(again->reason));
    }

    // With reconnect on (the default), a lost connection is tried again, without holding the
    // window, until the server is back; the data then flows as before.
    void ser2netBackReconnects()
    {
        constexpr int device = 3;
        Ser2NetServer server;
        server.serve(VirtualPorts::portName(device), Ser2NetServer::Protocol::Rfc2217);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        Com com(server.portName(0), ComOptions{.gapTime = 10});
        QVERIFY(connectAndWait(com).value_or(ComDriver::ConnectResult{}).ok);
        LogCapture log;
        server.stop();
        QTRY_VERIFY(com.isWaitingForDevice());
        QVERIFY(!com.isConnected());
        QVERIFY(com.recvText().contains(QStringLiteral("的连接已断开, 正在重新连接")));
        QVERIFY2(server.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(com.isConnected(), 15000);
        QVERIFY(!com.isWaitingForDevice());
        QVERIFY2(com.recvText().contains(QStringLiteral("已重新连接: ") + server.portName(0)),
                 qPrintable(com.recvText()));
        QVERIFY(m_ports.writePeer(device, "back\n"));
        QTRY_VERIFY(com.recvText().endsWith(QStringLiteral("back\n")));
        // The user's disconnect while it waits ends the waiting.
        server.stop();
        QTRY_VERIFY(com.isWaitingForDevice());
        com.doDisconnect();
        QVERIFY(!com.isWaitingForDevice());
        QVERIFY(!com.isConnecting());
    }

    // A refused connect fails at once, logs why and shows why in the receive view; the
    // synchronous form gives false.
    void refusedConnect()
    {
        LogCapture log;
        const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(Ser2NetServer::freePort());
        Com com(name);
        const auto outcome = connectAndWait(com);
        QVERIFY(outcome && !outcome->ok && !outcome->cancelled);
        QCOMPARE(outcome->reason, QStringLiteral("服务器拒绝连接"));
        QVERIFY(!com.isConnected());
        QVERIFY(!com.isConnecting());
        QCOMPARE(com.recvText(), QStringLiteral("*** 连接失败: 服务器拒绝连接 ***\n"));
        const QStringList errors = log.withTag(QStringLiteral("MDATA"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(name) && errors.first().contains(outcome->reason));
        QVERIFY(!com.doConnect());
    }

    // A host that does not answer, or a server that does not speak telnet: the event loop
    // keeps running while the connect waits, and it gives up at the time limit.
    void unansweredConnect_data()
    {
        QTest::addColumn<bool>("telnet");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no answer") << false << QStringLiteral("3 秒内没有连上");
        QTest::newRow("no negotiation") << true << QStringLiteral("没有回应 RFC 2217 协商");
    }
    void unansweredConnect()
    {
        QFETCH(bool, telnet);
        QFETCH(QString, reason);
        SilentPort silent;
        QTcpServer mute;
        QVERIFY(silent.port != 0);
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        const QString name = telnet
                                 ? QStringLiteral("rfc2217://127.0.0.1:%1").arg(mute.serverPort())
                                 : QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port);
        Com com(name);
        QTimer ticker;
        int ticks = 0;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer clock;
        clock.start();
        std::optional<ComDriver::ConnectResult> outcome;
        com.doConnectAsync([&outcome](const ComDriver::ConnectResult &r) { outcome = r; });
        QVERIFY(!outcome);
        QVERIFY(com.isConnecting());
        QVERIFY(!com.isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QVERIFY(clock.elapsed() >= ComNetwork::kConnectTimeoutMs * 9 / 10);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(!outcome->ok && !outcome->cancelled);
        QVERIFY2(outcome->reason.contains(reason), qPrintable(outcome->reason));
        QVERIFY(!com.isConnecting());
        QVERIFY(com.recvText().contains(reason));
    }

    // Closing while the connect waits cancels it: the caller hears so, and nothing is shown.
    // A second connect while one waits is refused and leaves the first alone.
    void cancelWhileConnecting()
    {
        SilentPort silent;
        Com com(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port));
        std::optional<ComDriver::ConnectResult> first;
        std::optional<ComDriver::ConnectResult> second;
        com.doConnectAsync([&first](const ComDriver::ConnectResult &r) { first = r; });
        com.doConnectAsync([&second](const ComDriver::ConnectResult &r) { second = r; });
        QVERIFY(second && !second->ok);
        QVERIFY(!first);
        QVERIFY(com.isConnecting());
        com.doDisconnect();
        QTRY_VERIFY(first && first->cancelled && !first->ok);
        QVERIFY(!com.isConnecting());
        QVERIFY(com.recvText().isEmpty());
    }

    // The synchronous form, for callers without a window: open at once on a live server, false
    // at the time limit on a silent one.
    void synchronousConnect()
    {
        Com com(m_server.portName(kTelnet), ComOptions{.gapTime = 10});
        QVERIFY(com.doConnect());
        QVERIFY(com.isConnected());
        // The server reports its modem lines once it has answered the negotiation.
        QTRY_VERIFY(onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }).has_value());
        QVERIFY(m_ports.writePeer(kTelnet, "sync"));
        QTRY_COMPARE(com.comState.recvCount, 4);
        com.doDisconnect();

        SilentPort silent;
        Com quiet(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!quiet.doConnect());
        QVERIFY(clock.elapsed() >= ComNetwork::kConnectTimeoutMs * 9 / 10);
        QVERIFY(!quiet.isConnecting());
    }

    // A server that negotiates without end, sends oversized subnegotiations and commands
    // among its data: the data still comes through, the port stays open, and what the
    // program answers stays small.
    void hostileServer()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket *peer = nullptr;
        qsizetype answered = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this,
                    [&answered, peer] { answered += peer->readAll().size(); });
        });
        Com com(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort()),
                ComOptions{.gapTime = 10});
        std::optional<ComDriver::ConnectResult> outcome;
        com.doConnectAsync([&outcome](const ComDriver::ConnectResult &r) { outcome = r; });
        QTRY_VERIFY(peer);
        peer->write(QByteArray::fromHex("fffd2c"));
        QTRY_VERIFY(outcome && outcome->ok);
        const QByteArray round = QByteArray::fromHex("fffb63fffd63fffd00fffe00fffa2c6b") +
                                 QByteArray(100000, '\x10') + QByteArray::fromHex("fff0fff1fff2") +
                                 "data";
        constexpr int rounds = 50;
        for (int i = 0; i < rounds; ++i)
            peer->write(round);
        QTRY_COMPARE_WITH_TIMEOUT(com.comState.recvCount, 4 * rounds, 20000);
        QVERIFY(com.isConnected());
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.modemInputs(); }));
        QVERIFY(com.recvText().startsWith(QStringLiteral("datadata")));
        // The opening requests and commands, and a few answers per option.
        QVERIFY2(answered < 1000, qPrintable(QString::number(answered)));
        com.doDisconnect();
    }
};

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComNetwork)
#include "tst_com_network.moc"
