// The virtual-port harness, checked through the real libserialport: the ports are listed,
// opened, configured, read and written like serial ports, an unplug is noticed, and teardown
// leaves nothing behind.
#include "tiocm_shim.h"
#include "virtual_ports.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <libserialport.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct PortDeleter {
    void operator()(sp_port *p) const
    {
        sp_close(p); // SP_ERR_ARG when not open; harmless
        sp_free_port(p);
    }
};
using PortPtr = std::unique_ptr<sp_port, PortDeleter>;

QString lastSpError()
{
    char *msg = sp_last_error_message();
    const QString text = QString::fromLocal8Bit(msg ? msg : "");
    sp_free_error_message(msg);
    return text;
}

// Opens a port for reading and writing, as the program does; null on failure.
PortPtr openPort(const QString &name)
{
    sp_port *raw = nullptr;
    if (sp_get_port_by_name(name.toLocal8Bit().constData(), &raw) != SP_OK)
        return {};
    PortPtr port(raw);
    if (sp_open(port.get(), SP_MODE_READ_WRITE) != SP_OK) {
        qWarning("sp_open(%s): %s", qPrintable(name), qPrintable(lastSpError()));
        return {};
    }
    return port;
}

QStringList listedPorts()
{
    QStringList names;
    sp_port **list = nullptr;
    if (sp_list_ports(&list) != SP_OK)
        return names;
    for (int i = 0; list[i]; ++i)
        names << QString::fromLocal8Bit(sp_get_port_name(list[i]));
    sp_free_port_list(list);
    return names;
}

// Mount points of this process's namespace.
QStringList mountPoints()
{
    QStringList points;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4)
            points << QString::fromLocal8Bit(fields.at(4));
    }
    return points;
}

bool pathExists(const QString &path)
{
    struct stat st;
    return lstat(path.toLocal8Bit().constData(), &st) == 0;
}

// Reads until `count` bytes arrived, the way the program's reader does: wait for RX or error,
// ask how many bytes wait, read exactly those.
QByteArray readFromPort(sp_port *port, int count, int rounds = 10)
{
    QByteArray got;
    sp_event_set *events = nullptr;
    if (sp_new_event_set(&events) != SP_OK)
        return got;
    sp_add_port_events(events, port, sp_event(SP_EVENT_RX_READY | SP_EVENT_ERROR));
    for (int r = 0; r < rounds && got.size() < count; ++r) {
        if (sp_wait(events, 500) != SP_OK)
            break;
        const int waiting = sp_input_waiting(port);
        if (waiting <= 0)
            continue;
        QByteArray chunk(waiting, '\0');
        const int n = sp_nonblocking_read(port, chunk.data(), size_t(waiting));
        if (n > 0)
            got.append(chunk.constData(), n);
    }
    sp_free_event_set(events);
    return got;
}

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int v = 0; v < 256; ++v)
        bytes.append(char(v));
    return bytes;
}

} // namespace

// The count-returning libserialport calls (sp_blocking_write, sp_nonblocking_read,
// sp_input_waiting) return byte counts in an enum sp_return; they are converted to int straight
// away, since keeping such a value in an sp_return object is undefined behaviour that UBSan
// reports.
class TestVirtualPorts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsVirtualPortsOnly();
    void unknownNameIsRefused();
    void opensAndClosesLikeASerialPort();
    void freshPortHasKernelDefaults();
    void configReachesThePort_data();
    void configReachesThePort();
    void bytesFromPeerAreReadUnchanged();
    void bytesWrittenReachPeerUnchanged();
    void modemLinesFollowTheProgram();
    void unplugEndsAWaitingReader();
    void unplugAsSeenByEachCall();
    void replugGivesAWorkingPort();
    void teardownRemovesLinksAndMount();
    void devNameInUse_data();
    void devNameInUse();
    void secondSetIsRefused();
    void shimAnswersOnlyPtySlaves();

private:
    std::unique_ptr<VirtualPorts> m_ports;
};

void TestVirtualPorts::init()
{
    m_ports = std::make_unique<VirtualPorts>();
    QString error;
    QVERIFY2(m_ports->create(2, &error), qPrintable(error));
}

void TestVirtualPorts::cleanup()
{
    m_ports.reset();
}

void TestVirtualPorts::listsVirtualPortsOnly()
{
    QCOMPARE(listedPorts(),
             QStringList({QStringLiteral("/dev/ttyV0"), QStringLiteral("/dev/ttyV1")}));

    sp_port *raw = nullptr;
    QCOMPARE(sp_get_port_by_name("/dev/ttyV1", &raw), SP_OK);
    PortPtr port(raw);
    QCOMPARE(sp_get_port_transport(port.get()), SP_TRANSPORT_NATIVE);
    QCOMPARE(QByteArray(sp_get_port_description(port.get())), QByteArray("ttyV1"));
}

void TestVirtualPorts::unknownNameIsRefused()
{
    sp_port *raw = nullptr;
    QVERIFY(sp_get_port_by_name("/dev/ttyV2", &raw) != SP_OK);
    QVERIFY(raw == nullptr);
    // The pty itself is not a port libserialport knows.
    QVERIFY(sp_get_port_by_name(m_ports->slavePath(0).toLocal8Bit().constData(), &raw) != SP_OK);
}

void TestVirtualPorts::opensAndClosesLikeASerialPort()
{
    QVERIFY(!m_ports->isPortOpen(0));
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    QVERIFY(m_ports->isPortOpen(0));
    QVERIFY(!m_ports->isPortOpen(1));

    int fd = -1;
    QCOMPARE(sp_get_port_handle(port.get(), &fd), SP_OK);
    QVERIFY(fd > 0);

    QCOMPARE(sp_close(port.get()), SP_OK);
    QVERIFY(!m_ports->isPortOpen(0));
    // A closed port opens again.
    QCOMPARE(sp_open(port.get(), SP_MODE_READ_WRITE), SP_OK);
    QVERIFY(m_ports->isPortOpen(0));
}

void TestVirtualPorts::freshPortHasKernelDefaults()
{
    // Like a newly plugged adapter: 9600 8N1, and XON/XOFF output flow control on, which
    // sp_open leaves alone.
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    sp_port_config *config = nullptr;
    QCOMPARE(sp_new_config(&config), SP_OK);
    QCOMPARE(sp_get_config(port.get(), config), SP_OK);
    int baud = 0, bits = 0, stop = 0;
    sp_xonxoff xon = SP_XONXOFF_INVALID;
    sp_get_config_baudrate(config, &baud);
    sp_get_config_bits(config, &bits);
    sp_get_config_stopbits(config, &stop);
    sp_get_config_xon_xoff(config, &xon);
    sp_free_config(config);
    QCOMPARE(baud, 9600);
    QCOMPARE(bits, 8);
    QCOMPARE(stop, 1);
    QCOMPARE(xon, SP_XONXOFF_OUT);
}

void TestVirtualPorts::configReachesThePort_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("csize");

    QTest::newRow("9600 7E2") << 9600 << 7 << int(SP_PARITY_EVEN) << 2 << int(B9600) << int(CS7);
    QTest::newRow("115200 8N1") << 115200 << 8 << int(SP_PARITY_NONE) << 1 << int(B115200)
                                << int(CS8);
    QTest::newRow("1200 5O1") << 1200 << 5 << int(SP_PARITY_ODD) << 1 << int(B1200) << int(CS5);
    QTest::newRow("460800 6N2") << 460800 << 6 << int(SP_PARITY_NONE) << 2 << int(B460800)
                                << int(CS6);
}

void TestVirtualPorts::configReachesThePort()
{
    QFETCH(int, baud);
    QFETCH(int, bits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, speed);
    QFETCH(int, csize);

    PortPtr port = openPort(VirtualPorts::portName(1));
    QVERIFY(port);
    sp_port_config *config = nullptr;
    QCOMPARE(sp_new_config(&config), SP_OK);
    QCOMPARE(sp_get_config(port.get(), config), SP_OK);
    sp_set_config_baudrate(config, baud);
    sp_set_config_bits(config, bits);
    sp_set_config_parity(config, sp_parity(parity));
    sp_set_config_stopbits(config, stopBits);
    const sp_return applied = sp_set_config(port.get(), config);
    sp_free_config(config);
    QCOMPARE(applied, SP_OK);

    termios tio;
    QVERIFY(m_ports->portTermios(1, &tio));
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(int(tio.c_cflag & CSIZE), csize);
    QCOMPARE(bool(tio.c_cflag & PARENB), parity != SP_PARITY_NONE);
    QCOMPARE(bool(tio.c_cflag & PARODD), parity == SP_PARITY_ODD);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), stopBits == 2);

    // And libserialport reads the same settings back from the port.
    sp_port_config *readBack = nullptr;
    QCOMPARE(sp_new_config(&readBack), SP_OK);
    QCOMPARE(sp_get_config(port.get(), readBack), SP_OK);
    int gotBaud = 0, gotBits = 0, gotStop = 0;
    sp_parity gotParity = SP_PARITY_INVALID;
    sp_get_config_baudrate(readBack, &gotBaud);
    sp_get_config_bits(readBack, &gotBits);
    sp_get_config_parity(readBack, &gotParity);
    sp_get_config_stopbits(readBack, &gotStop);
    sp_free_config(readBack);
    QCOMPARE(gotBaud, baud);
    QCOMPARE(gotBits, bits);
    QCOMPARE(gotStop, stopBits);
    // libserialport reports parity "none" only together with IGNPAR, which it never sets.
    if (parity != SP_PARITY_NONE)
        QCOMPARE(int(gotParity), parity);
}

void TestVirtualPorts::bytesFromPeerAreReadUnchanged()
{
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    // XON/XOFF off, or the line discipline would swallow 0x11 and 0x13.
    QCOMPARE(sp_set_flowcontrol(port.get(), SP_FLOWCONTROL_NONE), SP_OK);

    const QByteArray bytes = allByteValues() + QByteArray("\r\n\n\r");
    QVERIFY(m_ports->writePeer(0, bytes));
    QCOMPARE(readFromPort(port.get(), int(bytes.size())), bytes);
    // Nothing arrives at the other port.
    QCOMPARE(m_ports->readPeer(1, 1, 0), QByteArray());
}

void TestVirtualPorts::bytesWrittenReachPeerUnchanged()
{
    PortPtr port = openPort(VirtualPorts::portName(1));
    QVERIFY(port);
    const QByteArray bytes = allByteValues() + QByteArray("line\nend\r\n");
    QCOMPARE(int(sp_blocking_write(port.get(), bytes.constData(), size_t(bytes.size()), 0)),
             int(bytes.size()));
    QCOMPARE(m_ports->readPeer(1, int(bytes.size()), 1000), bytes);

    // A larger block than the pty buffers at once still arrives whole and in order.
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big.append(char('a' + i % 26));
    std::atomic<int> written{0};
    std::thread writer([&] {
        written = int(sp_blocking_write(port.get(), big.constData(), size_t(big.size()), 0));
    });
    const QByteArray got = m_ports->readPeer(1, int(big.size()), 5000);
    if (got.size() != big.size())
        m_ports->closePeer(1); // unblocks the writer
    writer.join();
    QCOMPARE(written.load(), int(big.size()));
    QCOMPARE(got.size(), big.size());
    QVERIFY(got == big);
}

void TestVirtualPorts::modemLinesFollowTheProgram()
{
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    QVERIFY(m_ports->modemLines(0) & TIOCM_DTR);
    QVERIFY(m_ports->modemLines(0) & TIOCM_RTS);

    QCOMPARE(sp_set_dtr(port.get(), SP_DTR_OFF), SP_OK);
    QVERIFY(!(m_ports->modemLines(0) & TIOCM_DTR));
    QVERIFY(m_ports->modemLines(0) & TIOCM_RTS);
    QCOMPARE(sp_set_rts(port.get(), SP_RTS_OFF), SP_OK);
    QVERIFY(!(m_ports->modemLines(0) & TIOCM_RTS));
    QCOMPARE(sp_set_dtr(port.get(), SP_DTR_ON), SP_OK);
    QVERIFY(m_ports->modemLines(0) & TIOCM_DTR);
    // The other port is untouched.
    QVERIFY(m_ports->modemLines(1) & TIOCM_RTS);

    m_ports->setModemInputs(0, TIOCM_CTS | TIOCM_RI);
    sp_signal lines = sp_signal(0);
    QCOMPARE(sp_get_signals(port.get(), &lines), SP_OK);
    QCOMPARE(int(lines), int(SP_SIG_CTS | SP_SIG_RI));
}

void TestVirtualPorts::unplugEndsAWaitingReader()
{
    // The program's reader loop in a thread: it must notice the unplug while it waits.
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    QMutex mutex;
    QByteArray received;
    std::atomic<bool> ended{false};
    std::atomic<int> endResult{0};
    std::atomic<int> endErrno{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        sp_event_set *events = nullptr;
        sp_new_event_set(&events);
        sp_add_port_events(events, port.get(), sp_event(SP_EVENT_RX_READY | SP_EVENT_ERROR));
        while (!stop) {
            const sp_return waited = sp_wait(events, 500);
            const int waiting = sp_input_waiting(port.get());
            if (waited != SP_OK || waiting < 0) {
                endResult = waited != SP_OK ? int(waited) : waiting;
                endErrno = sp_last_error_code();
                break;
            }
            if (waiting == 0)
                continue;
            QByteArray chunk(waiting, '\0');
            const int n = sp_nonblocking_read(port.get(), chunk.data(), size_t(waiting));
            if (n > 0) {
                QMutexLocker lock(&mutex);
                received.append(chunk.constData(), n);
            }
        }
        sp_free_event_set(events);
        ended = true;
    });
    auto joinReader = qScopeGuard([&] {
        stop = true;
        reader.join();
    });
    auto receivedSoFar = [&] {
        QMutexLocker lock(&mutex);
        return received;
    };

    QVERIFY(m_ports->writePeer(0, "first"));
    QTRY_COMPARE_WITH_TIMEOUT(receivedSoFar(), QByteArray("first"), 1000);
    QTest::qWait(100); // the reader is back in sp_wait
    QVERIFY(!ended);

    m_ports->closePeer(0);
    QTRY_VERIFY_WITH_TIMEOUT(ended, 1000);
    QCOMPARE(endResult.load(), int(SP_ERR_FAIL));
    QCOMPARE(endErrno.load(), EIO);
    QCOMPARE(receivedSoFar(), QByteArray("first"));
}

void TestVirtualPorts::unplugAsSeenByEachCall()
{
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    int fd = -1;
    sp_get_port_handle(port.get(), &fd);
    QVERIFY(m_ports->writePeer(0, "tail"));
    m_ports->closePeer(0);

    // The descriptor is hung up: poll reports it at once, which is what ends sp_wait.
    pollfd pfd{fd, POLLIN, 0};
    QCOMPARE(poll(&pfd, 1, 0), 1);
    QVERIFY(pfd.revents & POLLHUP);
    QVERIFY(pfd.revents & POLLERR);

    sp_event_set *events = nullptr;
    QCOMPARE(sp_new_event_set(&events), SP_OK);
    sp_add_port_events(events, port.get(), sp_event(SP_EVENT_RX_READY | SP_EVENT_ERROR));
    QCOMPARE(sp_wait(events, 500), SP_OK);
    sp_free_event_set(events);

    // The byte count fails with EIO (bytes not yet read are lost, as with a removed adapter).
    QCOMPARE(int(sp_input_waiting(port.get())), int(SP_ERR_FAIL));
    QCOMPARE(sp_last_error_code(), EIO);
    // A read sees end of file, which libserialport returns as 0 bytes, not as an error.
    char buf[16];
    QCOMPARE(int(sp_nonblocking_read(port.get(), buf, sizeof buf)), 0);
    // Writing and the modem lines fail with EIO.
    QCOMPARE(int(sp_blocking_write(port.get(), "x", 1, 100)), int(SP_ERR_FAIL));
    QCOMPARE(sp_last_error_code(), EIO);
    sp_signal lines = sp_signal(0);
    QCOMPARE(sp_get_signals(port.get(), &lines), SP_ERR_FAIL);

    // The port is gone from the system; the other one stays.
    QVERIFY(!pathExists(VirtualPorts::portName(0)));
    QCOMPARE(listedPorts(), QStringList{QStringLiteral("/dev/ttyV1")});
    sp_port *raw = nullptr;
    QVERIFY(sp_get_port_by_name("/dev/ttyV0", &raw) != SP_OK);
    QVERIFY(openPort(VirtualPorts::portName(1)));

    // Closing the dead port still works.
    QCOMPARE(sp_close(port.get()), SP_OK);
}

void TestVirtualPorts::replugGivesAWorkingPort()
{
    m_ports->closePeer(1);
    QVERIFY(!openPort(VirtualPorts::portName(1)));
    QString error;
    QVERIFY2(m_ports->replug(1, &error), qPrintable(error));
    QVERIFY(!m_ports->replug(1, &error)); // already plugged in

    QStringList names = listedPorts();
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("/dev/ttyV0"), QStringLiteral("/dev/ttyV1")}));
    PortPtr port = openPort(VirtualPorts::portName(1));
    QVERIFY(port);
    QCOMPARE(int(sp_blocking_write(port.get(), "again", 5, 0)), 5);
    QCOMPARE(m_ports->readPeer(1, 5, 1000), QByteArray("again"));
}

void TestVirtualPorts::teardownRemovesLinksAndMount()
{
    const QString slave = m_ports->slavePath(0);
    QVERIFY(mountPoints().contains(QStringLiteral("/sys/class/tty")));
    QVERIFY(pathExists(QStringLiteral("/dev/ttyV0")));
    QVERIFY(pathExists(QStringLiteral("/sys/class/tty/ttyV1")));
    QVERIFY(pathExists(slave));

    m_ports.reset();

    QVERIFY(!mountPoints().contains(QStringLiteral("/sys/class/tty")));
    QVERIFY(!pathExists(QStringLiteral("/dev/ttyV0")));
    QVERIFY(!pathExists(QStringLiteral("/dev/ttyV1")));
    QVERIFY(!pathExists(QStringLiteral("/sys/class/tty/ttyV0")));
    QVERIFY(!pathExists(slave)); // the pty is closed
    // The system's own entries are back.
    QVERIFY(pathExists(QStringLiteral("/sys/class/tty/tty")));
    QVERIFY(!listedPorts().contains(QStringLiteral("/dev/ttyV0")));

    // And a new set can be made after it.
    VirtualPorts again;
    QString error;
    QVERIFY2(again.create(1, &error), qPrintable(error));
    QCOMPARE(listedPorts(), QStringList{QStringLiteral("/dev/ttyV0")});
}

void TestVirtualPorts::devNameInUse_data()
{
    QTest::addColumn<QByteArray>("linkTo"); // empty: a regular file
    QTest::addColumn<bool>("created");

    QTest::newRow("link elsewhere") << QByteArray("/dev/null") << false;
    QTest::newRow("another run's port") << QByteArray("live pty") << false;
    QTest::newRow("regular file") << QByteArray() << false;
    // What a run that died leaves behind: a link to a pty that is gone.
    QTest::newRow("stale link") << QByteArray("/dev/pts/999999") << true;
}

void TestVirtualPorts::devNameInUse()
{
    QFETCH(QByteArray, linkTo);
    QFETCH(bool, created);

    m_ports.reset();
    const int otherPty = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(otherPty >= 0);
    auto closeOtherPty = qScopeGuard([&] { close(otherPty); });
    if (linkTo == "live pty") {
        QVERIFY(grantpt(otherPty) == 0 && unlockpt(otherPty) == 0);
        linkTo = ptsname(otherPty);
    }
    if (linkTo.isEmpty()) {
        QFile file(QStringLiteral("/dev/ttyV1"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QCOMPARE(symlink(linkTo.constData(), "/dev/ttyV1"), 0);
    }
    auto removeLeftover = qScopeGuard([&] {
        if (!created)
            unlink("/dev/ttyV1");
    });
    if (created)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removed /dev/ttyV1, a stale link"));

    VirtualPorts ports;
    QString error;
    QCOMPARE(ports.create(3, &error), created);
    if (created) {
        QCOMPARE(QFileInfo(QStringLiteral("/dev/ttyV1")).symLinkTarget(), ports.slavePath(1));
        return;
    }
    QVERIFY2(error.contains(QStringLiteral("/dev/ttyV1")), qPrintable(error));
    // Left as it was, and nothing else made.
    QCOMPARE(QFileInfo(QStringLiteral("/dev/ttyV1")).isSymLink(), !linkTo.isEmpty());
    if (!linkTo.isEmpty())
        QCOMPARE(QFileInfo(QStringLiteral("/dev/ttyV1")).symLinkTarget(), QString(linkTo));
    QVERIFY(!pathExists(QStringLiteral("/dev/ttyV0")));
    QVERIFY(!mountPoints().contains(QStringLiteral("/sys/class/tty")));
}

void TestVirtualPorts::secondSetIsRefused()
{
    VirtualPorts second;
    QString error;
    QVERIFY(!second.create(1, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!m_ports->create(1, &error));
    // The first set is unharmed.
    QVERIFY(openPort(VirtualPorts::portName(1)));
}

void TestVirtualPorts::shimAnswersOnlyPtySlaves()
{
    // Forwarding goes to another ioctl (libc's, or the sanitizer's), never back to the shim.
    void *target = vl_tiocm_forward_target();
    QVERIFY(target != nullptr);
    Dl_info info{};
    QVERIFY(dladdr(target, &info) != 0);
    qDebug("ioctl forwarded to %s in %s", info.dli_sname, info.dli_fname);
    static const int anchor = 0; // an address inside this executable
    Dl_info self{};
    QVERIFY(dladdr(&anchor, &self) != 0);
    QVERIFY(QByteArray(info.dli_fname) != QByteArray(self.dli_fname));

    // Other requests and other files pass through untouched.
    int fds[2];
    QCOMPARE(pipe(fds), 0);
    QCOMPARE(write(fds[1], "abc", 3), ssize_t(3));
    int pending = -1;
    QCOMPARE(ioctl(fds[0], FIONREAD, &pending), 0);
    QCOMPARE(pending, 3);
    int lines = 0;
    errno = 0;
    QCOMPARE(ioctl(fds[0], TIOCMGET, &lines), -1);
    QCOMPARE(errno, ENOTTY);
    close(fds[0]);
    close(fds[1]);
    // The device end of a port is a pty master, not a port: no modem lines there.
    errno = 0;
    QCOMPARE(ioctl(m_ports->peerFd(0), TIOCMGET, &lines), -1);
    QCOMPARE(errno, ENOTTY);
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestVirtualPorts)

#include "tst_virtual_ports.moc"
