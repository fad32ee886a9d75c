// Control and status lines of a port on virtual serial ports: flow control and the DTR and
// RTS levels as the port gets them, the levels changed on an open port, the lines a flow
// control owns, breaks, the modem inputs following the device, line error counts with their
// note, DTR/DSR flow control in both directions, and a failed reading taken as an unplug.

#include "support/port_probe.h"
#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/reader_hand_over.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/com_lines.h"
#include "vl_lib/com/driver/serial/com_process.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/driver/serial/port_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int manualGap = 10000000;

LineSettings withFlow(FlowControl flow, bool dtr = true, bool rts = true)
{
    LineSettings line;
    line.flow = flow;
    line.dtr = dtr;
    line.rts = rts;
    return line;
}

} // namespace

class TestComLines : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    VirtualPorts m_ports;

    int modemLines(int i) const { return m_ports.modemLines(i); }
    bool dtrUp(int i) const { return modemLines(i) & TIOCM_DTR; }
    bool rtsUp(int i) const { return modemLines(i) & TIOCM_RTS; }

    // The notes of an entry's receive text.
    static QStringList notes(const Com &com)
    {
        QStringList found;
        for (const QString &line : com.recvText().split(u'\n')) {
            if (line.startsWith(QLatin1String("*** ")))
                found.append(line);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_ports.create(7, &error), qPrintable(error));
    }

    void flowControlAndLevels_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("dtr");
        QTest::addColumn<bool>("rts");
        QTest::addColumn<bool>("crtscts");
        QTest::addColumn<bool>("xonXoff");
        QTest::addColumn<bool>("dtrUp");
        QTest::addColumn<int>("rtsLevel"); // -1: the flow control drives it
        // All rows on one port in this order: each connect finds the previous row's settings.
        QTest::newRow("none") << 0 << true << true << false << false << true << 1;
        QTest::newRow("none, DTR low") << 0 << false << true << false << false << false << 1;
        QTest::newRow("none, RTS low") << 0 << true << false << false << false << true << 0;
        QTest::newRow("RTS/CTS, DTR low") << 1 << false << false << true << false << false << -1;
        QTest::newRow("XON/XOFF") << 2 << true << false << false << true << true << 0;
        // The driver's own DTR/DSR: DTR is up whatever the setting says.
        QTest::newRow("DTR/DSR") << 3 << false << true << false << false << true << 1;
        QTest::newRow("none again") << 0 << true << true << false << false << true << 1;
    }
    void flowControlAndLevels()
    {
        QFETCH(int, flow);
        QFETCH(bool, dtr);
        QFETCH(bool, rts);
        ComProcess process(VirtualPorts::portName(0));
        QVERIFY(process.doConnect(withFlow(FlowControl(flow), dtr, rts), manualGap));
        ReaderHandOver::atOnce(process);
        termios t{};
        QVERIFY(m_ports.portTermios(0, &t));
        QTEST(bool(t.c_cflag & CRTSCTS), "crtscts");
        QTEST(bool(t.c_iflag & IXON) && bool(t.c_iflag & IXOFF), "xonXoff");
        QVERIFY(bool(t.c_iflag & IXON) == bool(t.c_iflag & IXOFF));
        QTEST(dtrUp(0), "dtrUp");
        QFETCH(int, rtsLevel);
        if (rtsLevel >= 0)
            QCOMPARE(rtsUp(0), rtsLevel == 1);
        // Bytes pass both ways whatever the flow control (the device raised CTS and DSR).
        QVERIFY(m_ports.writePeer(0, "in"));
        QTRY_COMPARE(process.framer().buffer(), QByteArray("in"));
        process.doSend("out", {});
        QCOMPARE(m_ports.readPeer(0, 3, 2000), QByteArray("out"));
        process.doDisconnect();
    }

    void levelsOnAnOpenPort()
    {
        Com com(VirtualPorts::portName(1), ComOptions{.gapTime = manualGap});
        QSignalSpy changed(&com.lines(), &ComLines::changed);
        // Closed: nothing to change.
        QVERIFY(!com.lines().setDtr(false));
        QVERIFY(!com.lines().sendBreak());
        QVERIFY(com.doConnect());
        QVERIFY(com.lines().dtr() && com.lines().rts());
        QVERIFY(dtrUp(1) && rtsUp(1));

        changed.clear();
        QVERIFY(com.lines().setDtr(false));
        com.settle();
        QVERIFY(!dtrUp(1));
        QVERIFY(rtsUp(1));
        QVERIFY(!com.lines().dtr());
        QVERIFY(com.lines().setRts(false));
        com.settle();
        QVERIFY(!rtsUp(1));
        QCOMPARE(changed.size(), 2);
        // A change of the line settings on the open port keeps the levels set.
        com.setBaudrate(9600);
        com.settle();
        QVERIFY(!dtrUp(1) && !rtsUp(1));
        QVERIFY(com.lines().setDtr(true));
        com.settle();
        QVERIFY(dtrUp(1));

        // A flow control set on the open port applies at once and owns its line.
        LineSettings line = com.options.line;
        line.flow = FlowControl::RtsCts;
        com.setLine(line);
        com.settle();
        termios t{};
        QVERIFY(m_ports.portTermios(1, &t));
        QVERIFY(t.c_cflag & CRTSCTS);
        QVERIFY(com.lines().rtsOwned());
        QVERIFY(!com.lines().dtrOwned());
        QVERIFY(!com.lines().setRts(true));
        QVERIFY(com.lines().setDtr(false));
        com.settle();
        line.flow = FlowControl::DtrDsr;
        com.setLine(line);
        com.settle();
        QVERIFY(m_ports.portTermios(1, &t));
        QVERIFY(!(t.c_cflag & CRTSCTS));
        QVERIFY(com.lines().dtrOwned());
        QVERIFY(dtrUp(1)); // raised by the flow control
        QVERIFY(!com.lines().setDtr(false));
        QVERIFY(dtrUp(1));
        QVERIFY(com.lines().setRts(true));
        com.settle();
        QVERIFY(rtsUp(1));

        // The next connect takes the entry's levels again.
        com.doDisconnect();
        com.options.line = withFlow(FlowControl::None, false, true);
        QVERIFY(com.doConnect());
        QVERIFY(!dtrUp(1));
        QVERIFY(!com.lines().dtr());
        com.doDisconnect();
    }

    void breakHoldsWithoutBlocking()
    {
        Com com(VirtualPorts::portName(4), ComOptions{.gapTime = manualGap});
        QVERIFY(com.doConnect());
        QVERIFY(com.lines().sendBreak());
        com.settle();
        // The call came back with the break still held: nothing waited for it.
        QVERIFY(m_ports.breakState(4).on);
        QVERIFY(com.lines().isBreaking());
        QCOMPARE(m_ports.breakState(4).count, 1);
        QTRY_VERIFY(!m_ports.breakState(4).on);
        QTRY_VERIFY(!com.lines().isBreaking());
        const qint64 held = m_ports.breakState(4).lastHeldMs;
        QVERIFY2(held >= ComLines::kBreakMs - 10, qPrintable(QString::number(held)));
        // A disconnect during a break ends it.
        QVERIFY(com.lines().sendBreak());
        com.settle();
        QVERIFY(m_ports.breakState(4).on);
        com.doDisconnect();
        QVERIFY(!m_ports.breakState(4).on);
        QVERIFY(!com.lines().isBreaking());
    }

    void inputsFollowTheDevice_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("cts");
        QTest::addColumn<bool>("dsr");
        QTest::addColumn<bool>("dcd");
        QTest::addColumn<bool>("ri");
        QTest::newRow("none") << 0 << false << false << false << false;
        QTest::newRow("CTS") << int(TIOCM_CTS) << true << false << false << false;
        QTest::newRow("DSR and DCD") << int(TIOCM_DSR | TIOCM_CD) << false << true << true << false;
        QTest::newRow("RI") << int(TIOCM_RI) << false << false << false << true;
        QTest::newRow("all") << int(TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI) << true << true
                             << true << true;
    }
    void inputsFollowTheDevice()
    {
        QFETCH(int, bits);
        Com com(VirtualPorts::portName(2), ComOptions{.gapTime = manualGap});
        QVERIFY(!com.lines().inputs());
        // The device changes its lines after the port is open: the reading follows.
        m_ports.setModemInputs(2, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI);
        QVERIFY(com.doConnect());
        QVERIFY(com.lines().isPolling());
        QVERIFY(com.lines().inputs());
        QSignalSpy changed(&com.lines(), &ComLines::changed);
        m_ports.setModemInputs(2, bits);
        const ComDriver::ModemInputs want{.cts = bool(bits & TIOCM_CTS),
                                          .dsr = bool(bits & TIOCM_DSR),
                                          .dcd = bool(bits & TIOCM_CD),
                                          .ri = bool(bits & TIOCM_RI)};
        QTRY_VERIFY(com.lines().inputs() == want);
        QTEST(com.lines().inputs()->cts, "cts");
        QTEST(com.lines().inputs()->dsr, "dsr");
        QTEST(com.lines().inputs()->dcd, "dcd");
        QTEST(com.lines().inputs()->ri, "ri");
        const qsizetype changes = changed.size();
        QVERIFY(changes >= 1 || bits == (TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI));
        // Unchanged lines announce nothing.
        com.lines().poll();
        QCOMPARE(changed.size(), changes);
        // Closed: no readings, nothing known.
        com.doDisconnect();
        QVERIFY(!com.lines().isPolling());
        QVERIFY(!com.lines().inputs());
    }

    void errorCountsAndTheirNote()
    {
        // Counts the port had before it was opened are not the entry's.
        m_ports.setLineErrors(3, 7, 0, 2, 0, 0);
        Com com(VirtualPorts::portName(3), ComOptions{.gapTime = manualGap});
        QVERIFY(com.doConnect());
        QVERIFY(com.lines().errors());
        QCOMPARE(*com.lines().errors(), ComDriver::LineErrorCounts{});
        QVERIFY(notes(com).isEmpty());

        // Errors on the line: one note at once, with the counts since connect.
        m_ports.setLineErrors(3, 9, 1, 2, 0, 0);
        QTRY_COMPARE(notes(com).size(), 1);
        QCOMPARE(notes(com).first(), QStringLiteral("*** 线路错误(自连接起): 帧错误 2, 校验错误 1 ***"));
        QTRY_COMPARE(com.lines().errors()->frame, 2u);
        QCOMPARE(com.lines().errors()->parity, 1u);
        // More within the second: counted at once, told of a second after the first note.
        m_ports.setLineErrors(3, 9, 1, 5, 1, 4);
        QTRY_COMPARE(com.lines().errors()->overrun, 3u);
        QCOMPARE(notes(com).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(notes(com).size(), 2, 3000);
        QCOMPARE(notes(com).last(), QStringLiteral("*** 线路错误(自连接起): 帧错误 2, 校验错误 1, "
                                                   "溢出 3, 缓冲区溢出 1, Break 4 ***"));
        // Notes are not data: neither recorded nor counted.
        QCOMPARE(com.comState.recvCount, 0);
        com.doDisconnect();
        QVERIFY(!com.lines().errors());
    }

    void noCountsNoNote()
    {
        // Port 2's driver keeps no counts: nothing is shown, nothing is noted.
        Com com(VirtualPorts::portName(2), ComOptions{.gapTime = manualGap});
        QVERIFY(com.doConnect());
        QVERIFY(com.lines().inputs());
        QVERIFY(!com.lines().errors());
        QVERIFY(!onDriver(com, [&](ComDriver &d) { return d.lineErrors(); }));
        QVERIFY(notes(com).isEmpty());
        com.doDisconnect();
    }

    void dtrDsrHoldsSending()
    {
        ComProcess process(VirtualPorts::portName(4));
        m_ports.setModemInputs(4, TIOCM_CTS | TIOCM_CD); // DSR low
        QVERIFY(process.doConnect(withFlow(FlowControl::DtrDsr), manualGap));
        std::optional<qint64> written;
        process.doSend("held back", [&](const ComDriver::WriteResult &r) { written = r.written; });
        // Nothing goes out while the device keeps DSR low.
        QVERIFY(m_ports.readPeer(4, 1, 300).isEmpty());
        QVERIFY(!written);
        m_ports.setModemInputs(4, TIOCM_CTS | TIOCM_CD | TIOCM_DSR);
        QCOMPARE(m_ports.readPeer(4, 9, 3000), QByteArray("held back"));
        QTRY_COMPARE(written, std::optional<qint64>(9));
        process.doDisconnect();
    }

    void dtrDsrPausesTheDevice()
    {
        // The reader stops taking bytes while too much waits for the user-interface thread;
        // with DTR/DSR it lowers DTR meanwhile.
        ComProcess process(VirtualPorts::portName(5));
        qsizetype framed = 0;
        process.onFrame = [&](const QByteArray &frame) { framed += frame.size(); };
        // A gap that ends: the bytes of the last, unfilled frame wait in the reader until it
        // does (the device writes without pauses until DTR drops, so no frame ends before).
        QVERIFY(process.doConnect(withFlow(FlowControl::DtrDsr), 1000));
        QVERIFY(dtrUp(5));
        // The device sends as fast as the line takes it until DTR drops; no events are
        // handled here, so nothing is taken from the reader. The line holds only a little
        // beyond what the reader took, so the device writes only what it takes at once.
        const int device = m_ports.peerFd(5);
        QVERIFY(device >= 0);
        const QByteArray piece(4096, 'x');
        qsizetype sent = 0;
        QDeadlineTimer deadline(20000);
        while (dtrUp(5) && !deadline.hasExpired()) {
            pollfd room{device, POLLOUT, 0};
            poll(&room, 1, 10);
            const ssize_t n = write(device, piece.constData(), size_t(piece.size()));
            QVERIFY2(n >= 0 || errno == EAGAIN || errno == EINTR, strerror(errno));
            sent += std::max<ssize_t>(n, 0);
        }
        QVERIFY(!dtrUp(5));
        QVERIFY(sent >= PortReader::kMaxPending);
        // Taken: DTR goes up again and everything arrives.
        QTRY_VERIFY(dtrUp(5));
        QTRY_COMPARE_WITH_TIMEOUT(framed, sent, 10000);
        process.doDisconnect();
    }

    void failedReadingIsAnUnplug()
    {
        LogCapture log;
        BusRecorder bus;
        Com com(VirtualPorts::portName(6), ComOptions{.gapTime = manualGap, .reconnect = false});
        QVERIFY(com.doConnect());
        ReaderHandOver::atOnce(com);
        QVERIFY(m_ports.writePeer(6, "before"));
        QTRY_COMPARE(onDriver(com, [](ComDriver &d) { return d.framer().buffer(); }), QByteArray("before"));
        m_ports.setModemReadsFail(6, true);
        QTRY_VERIFY(!com.isConnected());
        QVERIFY(!m_ports.isPortOpen(6));
        QVERIFY(!com.lines().isPolling());
        // What had arrived is delivered, the failure logged once, the views told.
        QCOMPARE(com.recvText(), QStringLiteral("before"));
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(bus.count(MEventType::update_right), 1);
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
        QVERIFY(log.withTag(QStringLiteral("MDATA")).first().contains(QStringLiteral("ttyV6")));
        m_ports.setModemReadsFail(6, false);
        QVERIFY(com.doConnect());
        com.doDisconnect();
    }
};

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComLines)
#include "tst_com_lines.moc"
