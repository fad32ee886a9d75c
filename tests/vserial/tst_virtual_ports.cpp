// The virtual-port harness, checked through the real libserialport: the ports are listed,
// opened, configured, read and written like serial ports, an unplug is noticed, and teardown
// leaves nothing behind.
#include "tiocm_shim.h"
#include "virtual_ports.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <libserialport.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <memory>
#include <optional>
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

// Line settings as a test writes them: baud rate, then data bits, parity letter and stop bits,
// e.g. "9600 7E2". Parity letters: N(one), O(dd), E(ven), M(ark), S(pace).
struct LineSettings {
    int baud = 9600;
    int bits = 8;
    sp_parity parity = SP_PARITY_NONE;
    int stopBits = 1;
};

sp_parity parityOfLetter(QChar letter)
{
    switch (letter.toLatin1()) {
    case 'N':
        return SP_PARITY_NONE;
    case 'O':
        return SP_PARITY_ODD;
    case 'E':
        return SP_PARITY_EVEN;
    case 'M':
        return SP_PARITY_MARK;
    case 'S':
        return SP_PARITY_SPACE;
    default:
        return SP_PARITY_INVALID;
    }
}

// "7E2" into bits, parity and stop bits of `s`; false when it is not such a frame.
bool parseFrame(const QString &frame, LineSettings *s)
{
    if (frame.size() != 3 || !frame.at(0).isDigit() || !frame.at(2).isDigit())
        return false;
    s->bits = frame.at(0).digitValue();
    s->parity = parityOfLetter(frame.at(1));
    s->stopBits = frame.at(2).digitValue();
    return s->parity != SP_PARITY_INVALID;
}

// The kernel's code for "rate in c_ospeed" (BOTHER), which glibc's <termios.h> leaves out.
constexpr speed_t kOtherSpeed = 0010000;

// The termios speed constant of a standard rate; kOtherSpeed for any other.
speed_t speedOfBaud(int baud)
{
    static const QList<QPair<int, speed_t>> rates = {
        {1200, B1200},   {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}};
    for (const auto &rate : rates) {
        if (rate.first == baud)
            return rate.second;
    }
    return kOtherSpeed;
}

tcflag_t parityBits(sp_parity parity)
{
    switch (parity) {
    case SP_PARITY_ODD:
        return PARENB | PARODD;
    case SP_PARITY_EVEN:
        return PARENB;
    case SP_PARITY_MARK:
        return PARENB | PARODD | CMSPAR;
    case SP_PARITY_SPACE:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

// The settings libserialport reads from an open port, and its XON/XOFF mode into *xonXoff;
// nullopt when it cannot read them.
std::optional<LineSettings> settingsOf(sp_port *port, sp_xonxoff *xonXoff = nullptr)
{
    sp_port_config *config = nullptr;
    if (sp_new_config(&config) != SP_OK)
        return std::nullopt;
    std::optional<LineSettings> got;
    if (sp_get_config(port, config) == SP_OK) {
        got.emplace();
        sp_get_config_baudrate(config, &got->baud);
        sp_get_config_bits(config, &got->bits);
        sp_get_config_parity(config, &got->parity);
        sp_get_config_stopbits(config, &got->stopBits);
        if (xonXoff)
            sp_get_config_xon_xoff(config, xonXoff);
    }
    sp_free_config(config);
    return got;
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
    void configSequences_data();
    void configSequences();
    void bytesFromPeerAreReadUnchanged();
    void bytesWrittenReachPeerUnchanged();
    void modemLinesFollowTheProgram();
    void usbIdentityAsLibserialportReadsIt();
    void usbDeviceMovesToAnotherName();
    void lineErrorCountsAndBreaks();
    void unplugEndsAWaitingReader();
    void unplugAsSeenByEachCall();
    void replugGivesAWorkingPort();
    void teardownRemovesLinksAndMount();
    void devNameInUse_data();
    void devNameInUse();
    void secondSetIsRefused();
    void shimAnswersOnlyPtySlaves();
    void stateSharedWithPrograms();

private:
    QString settingsMismatch(int i, sp_port *openPort, const LineSettings &want) const;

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
    sp_xonxoff xon = SP_XONXOFF_INVALID;
    const std::optional<LineSettings> got = settingsOf(port.get(), &xon);
    QVERIFY(got);
    QCOMPARE(got->baud, 9600);
    QCOMPARE(got->bits, 8);
    QCOMPARE(got->stopBits, 1);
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
    const std::optional<LineSettings> got = settingsOf(port.get());
    QVERIFY(got);
    QCOMPARE(got->baud, baud);
    QCOMPARE(got->bits, bits);
    QCOMPARE(got->stopBits, stopBits);
    QCOMPARE(int(got->parity), parity);
}

// What differs between the settings of port i and `want`, empty when nothing: once as the
// device end sees the line (termios), and through libserialport when the port is open.
QString TestVirtualPorts::settingsMismatch(int i, sp_port *openPort, const LineSettings &want) const
{
    QStringList diffs;
    auto differs = [&](const char *what, long long got, long long expected) {
        if (got != expected)
            diffs << QStringLiteral("%1 %2, want %3").arg(what).arg(got).arg(expected);
    };
    termios tio;
    if (!m_ports->portTermios(i, &tio))
        return QStringLiteral("no termios");
    differs("termios speed", cfgetospeed(&tio), speedOfBaud(want.baud));
    differs("termios CSIZE", tio.c_cflag & CSIZE, (want.bits - 5) * CS6);
    differs("termios parity", tio.c_cflag & (PARENB | PARODD | CMSPAR), parityBits(want.parity));
    differs("termios CSTOPB", tio.c_cflag & CSTOPB, want.stopBits == 2 ? CSTOPB : 0);
    if (openPort != nullptr) {
        // The program's own descriptor, read with the ioctl instead of tcgetattr.
        int fd = -1;
        termios own;
        if (sp_get_port_handle(openPort, &fd) != SP_OK || ioctl(fd, TCGETS, &own) != 0)
            return QStringLiteral("no TCGETS");
        differs("TCGETS frame", own.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR),
                tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR));
        const std::optional<LineSettings> got = settingsOf(openPort);
        if (!got)
            return QStringLiteral("sp_get_config failed: ") + lastSpError();
        differs("baud", got->baud, want.baud);
        differs("bits", got->bits, want.bits);
        differs("parity", got->parity, want.parity);
        differs("stop bits", got->stopBits, want.stopBits);
    }
    return diffs.join(QStringLiteral("; "));
}

void TestVirtualPorts::configSequences_data()
{
    // Steps: "open", "close", "config <baud> <frame>" (sp_set_config with all four settings,
    // as the program applies them), "bits n", "parity L", "stop n", "baud n" (libserialport's
    // single setters). After every step the port must show exactly what was set last: the
    // termios also while closed (a UART keeps its settings), libserialport while open.
    QTest::addColumn<QStringList>("steps");

    const auto steps = [](const char *text) {
        return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts);
    };
    QTest::newRow("reopen after 7 data bits")
        << steps("open,config 9600 7N1,close,open,config 9600 7N1,close,open");
    QTest::newRow("reopen after parity")
        << steps("open,config 9600 8E1,close,open,close,open,config 115200 8O1,close,open");
    QTest::newRow("8E1 on a fresh port") << steps("open,config 9600 8E1");
    QTest::newRow("same parity config twice")
        << steps("open,config 19200 7E2,config 19200 7E2,config 19200 7E2");
    QTest::newRow("parity changes while open")
        << steps("open,config 9600 8N1,config 9600 8E1,config 9600 8O1,config 9600 8N1,"
                 "config 9600 7O1");
    QTest::newRow("every data bits and parity")
        << steps("open,config 1200 5N1,config 1200 5O2,config 1200 6E1,config 1200 6N2,"
                 "config 57600 7M1,config 57600 7S2,config 57600 8M2,config 57600 8S1,"
                 "config 57600 8N1");
    QTest::newRow("single setters")
        << steps("open,parity E,bits 7,stop 2,baud 38400,parity O,parity E,bits 5,parity N,"
                 "bits 8,stop 1,parity M,parity S,parity N");
    QTest::newRow("settings survive closing")
        << steps("open,config 460800 6O2,close,open,bits 7,close,open,parity E,close,open");
    QTest::newRow("non-standard baud with parity")
        << steps("open,config 250000 7E1,config 250000 7E1,close,open,parity O,"
                 "config 9600 8N1,config 250000 5S2,close,open");
}

void TestVirtualPorts::configSequences()
{
    QFETCH(QStringList, steps);

    sp_port *raw = nullptr;
    QCOMPARE(sp_get_port_by_name(VirtualPorts::portName(1).toLocal8Bit().constData(), &raw), SP_OK);
    PortPtr port(raw);
    bool open = false;
    LineSettings want;
    // A fresh port is 9600 8N1; libserialport reads parity "none" only together with IGNPAR,
    // which a fresh port lacks: its parity is unknown until one is set.
    want.parity = SP_PARITY_INVALID;

    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        const QString &verb = words.first();
        const QString arg = words.value(1);
        bool argOk = true;
        sp_return result = SP_ERR_ARG;
        if (verb == QLatin1String("open")) {
            result = sp_open(port.get(), SP_MODE_READ_WRITE);
            open = result == SP_OK;
        } else if (verb == QLatin1String("close")) {
            result = sp_close(port.get());
            open = false;
        } else if (verb == QLatin1String("config")) {
            want.baud = arg.toInt(&argOk);
            argOk = argOk && parseFrame(words.value(2), &want);
            sp_port_config *config = nullptr;
            QCOMPARE(sp_new_config(&config), SP_OK);
            result = sp_get_config(port.get(), config);
            if (result == SP_OK) {
                sp_set_config_baudrate(config, want.baud);
                sp_set_config_bits(config, want.bits);
                sp_set_config_parity(config, want.parity);
                sp_set_config_stopbits(config, want.stopBits);
                result = sp_set_config(port.get(), config);
            }
            sp_free_config(config);
        } else if (verb == QLatin1String("bits")) {
            want.bits = arg.toInt(&argOk);
            result = sp_set_bits(port.get(), want.bits);
        } else if (verb == QLatin1String("parity")) {
            want.parity = arg.size() == 1 ? parityOfLetter(arg.at(0)) : SP_PARITY_INVALID;
            argOk = want.parity != SP_PARITY_INVALID;
            result = sp_set_parity(port.get(), want.parity);
        } else if (verb == QLatin1String("stop")) {
            want.stopBits = arg.toInt(&argOk);
            result = sp_set_stopbits(port.get(), want.stopBits);
        } else if (verb == QLatin1String("baud")) {
            want.baud = arg.toInt(&argOk);
            result = sp_set_baudrate(port.get(), want.baud);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step \"%1\"").arg(step)));
        }
        QVERIFY2(argOk, qPrintable(QStringLiteral("bad step \"%1\"").arg(step)));
        QVERIFY2(result == SP_OK, qPrintable(QStringLiteral("%1: %2").arg(step, lastSpError())));
        const QString mismatch = settingsMismatch(1, open ? port.get() : nullptr, want);
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("after %1: %2").arg(step, mismatch)));
    }
    // The port still carries bytes both ways at the last settings.
    if (!open)
        return;
    QCOMPARE(sp_set_flowcontrol(port.get(), SP_FLOWCONTROL_NONE), SP_OK);
    QCOMPARE(int(sp_blocking_write(port.get(), "out", 3, 1000)), 3);
    QCOMPARE(m_ports->readPeer(1, 3, 1000), QByteArray("out"));
    QVERIFY(m_ports->writePeer(1, "in"));
    QCOMPARE(readFromPort(port.get(), 2), QByteArray("in"));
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

void TestVirtualPorts::usbIdentityAsLibserialportReadsIt()
{
    VirtualPorts::UsbDevice usb;
    QString error;
    QVERIFY2(m_ports->setUsbDevice(0, usb, &error), qPrintable(error));
    usb.serial.clear();
    usb.manufacturer.clear();
    usb.vid = QStringLiteral("1a86");
    usb.pid = QStringLiteral("7523");
    usb.product = QStringLiteral("USB Serial");
    usb.location = QStringLiteral("2-1.4");
    usb.busnum = 2;
    QVERIFY2(m_ports->setUsbDevice(1, usb, &error), qPrintable(error));
    // Still listed (an entry made again comes first), and nothing else is.
    QStringList names = listedPorts();
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("/dev/ttyV0"), QStringLiteral("/dev/ttyV1")}));

    sp_port *raw = nullptr;
    QCOMPARE(sp_get_port_by_name("/dev/ttyV0", &raw), SP_OK);
    PortPtr first(raw);
    QCOMPARE(sp_get_port_transport(first.get()), SP_TRANSPORT_USB);
    // libserialport 0.1.1 describes a USB port by product and serial number.
    QCOMPARE(QByteArray(sp_get_port_description(first.get())),
             QByteArray("FT232R USB UART - A50285BI"));
    QCOMPARE(QByteArray(sp_get_port_usb_manufacturer(first.get())), QByteArray("FTDI"));
    QCOMPARE(QByteArray(sp_get_port_usb_product(first.get())), QByteArray("FT232R USB UART"));
    QCOMPARE(QByteArray(sp_get_port_usb_serial(first.get())), QByteArray("A50285BI"));
    int vid = 0;
    int pid = 0;
    QCOMPARE(sp_get_port_usb_vid_pid(first.get(), &vid, &pid), SP_OK);
    QCOMPARE(vid, 0x0403);
    QCOMPARE(pid, 0x6001);
    int bus = 0;
    int address = 0;
    QCOMPARE(sp_get_port_usb_bus_address(first.get(), &bus, &address), SP_OK);
    QCOMPARE(bus, 1);

    // Attributes the device does not have are absent, not empty.
    QCOMPARE(sp_get_port_by_name("/dev/ttyV1", &raw), SP_OK);
    PortPtr second(raw);
    QCOMPARE(sp_get_port_transport(second.get()), SP_TRANSPORT_USB);
    QVERIFY(sp_get_port_usb_serial(second.get()) == nullptr);
    QVERIFY(sp_get_port_usb_manufacturer(second.get()) == nullptr);
    QCOMPARE(QByteArray(sp_get_port_description(second.get())), QByteArray("USB Serial"));
    QCOMPARE(sp_get_port_usb_vid_pid(second.get(), &vid, &pid), SP_OK);
    QCOMPARE(vid, 0x1a86);
    // The port still opens and carries bytes.
    PortPtr open = openPort(VirtualPorts::portName(1));
    QVERIFY(open);
    QCOMPARE(int(sp_blocking_write(open.get(), "usb", 3, 0)), 3);
    QCOMPARE(m_ports->readPeer(1, 3, 1000), QByteArray("usb"));

    // A plain port again.
    QVERIFY2(m_ports->setUsbDevice(0, std::nullopt, &error), qPrintable(error));
    QCOMPARE(sp_get_port_by_name("/dev/ttyV0", &raw), SP_OK);
    PortPtr plain(raw);
    QCOMPARE(sp_get_port_transport(plain.get()), SP_TRANSPORT_NATIVE);
}

void TestVirtualPorts::usbDeviceMovesToAnotherName()
{
    // An adapter unplugged from ttyV0 comes back as ttyV1 (a new USB address each time).
    const VirtualPorts::UsbDevice usb;
    QString error;
    m_ports->closePeer(1);
    QVERIFY2(m_ports->setUsbDevice(0, usb, &error), qPrintable(error));
    QVERIFY2(m_ports->setUsbDevice(1, usb, &error), qPrintable(error));
    QCOMPARE(listedPorts(), QStringList{QStringLiteral("/dev/ttyV0")});
    sp_port *raw = nullptr;
    QCOMPARE(sp_get_port_by_name("/dev/ttyV0", &raw), SP_OK);
    PortPtr before(raw);
    int bus = 0;
    int addressBefore = 0;
    QCOMPARE(sp_get_port_usb_bus_address(before.get(), &bus, &addressBefore), SP_OK);

    m_ports->closePeer(0);
    QVERIFY(!pathExists(QStringLiteral("/sys/class/tty/.vports/p0")));
    QVERIFY(listedPorts().isEmpty());
    QVERIFY2(m_ports->replug(1, &error), qPrintable(error));
    QCOMPARE(listedPorts(), QStringList{QStringLiteral("/dev/ttyV1")});
    QCOMPARE(sp_get_port_by_name("/dev/ttyV1", &raw), SP_OK);
    PortPtr after(raw);
    QCOMPARE(QByteArray(sp_get_port_usb_serial(after.get())), QByteArray("A50285BI"));
    int addressAfter = 0;
    QCOMPARE(sp_get_port_usb_bus_address(after.get(), &bus, &addressAfter), SP_OK);
    QVERIFY(addressAfter != addressBefore);
    // The USB device's directory is named after its place on the bus.
    const QByteArray device = QFileInfo(QStringLiteral("/sys/class/tty/ttyV1/device"))
                                  .canonicalFilePath()
                                  .toLocal8Bit();
    QVERIFY2(device.contains("/usb1/1-3/1-3:1.0/ttyV1"), device.constData());
}

void TestVirtualPorts::lineErrorCountsAndBreaks()
{
    PortPtr port = openPort(VirtualPorts::portName(0));
    QVERIFY(port);
    int fd = -1;
    QCOMPARE(sp_get_port_handle(port.get(), &fd), SP_OK);
    serial_icounter_struct counts{};
    // As on a driver without counts, until the test sets some.
    errno = 0;
    QCOMPARE(ioctl(fd, TIOCGICOUNT, &counts), -1);
    QCOMPARE(errno, ENOTTY);
    m_ports->setLineErrors(0, 3, 1, 4, 1, 5);
    QCOMPARE(ioctl(fd, TIOCGICOUNT, &counts), 0);
    QCOMPARE(counts.frame, 3);
    QCOMPARE(counts.parity, 1);
    QCOMPARE(counts.overrun, 4);
    QCOMPARE(counts.buf_overrun, 1);
    QCOMPARE(counts.brk, 5);
    QCOMPARE(counts.rx, 0);

    QCOMPARE(m_ports->breakState(0).count, 0);
    QCOMPARE(m_ports->breakState(0).lastHeldMs, -1);
    QCOMPARE(sp_start_break(port.get()), SP_OK);
    QVERIFY(m_ports->breakState(0).on);
    QCOMPARE(m_ports->breakState(0).count, 1);
    QCOMPARE(sp_end_break(port.get()), SP_OK);
    QVERIFY(!m_ports->breakState(0).on);
    QVERIFY(m_ports->breakState(0).lastHeldMs >= 0);
    // The other port saw nothing.
    QCOMPARE(m_ports->breakState(1).count, 0);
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

// A program started with the shim preloaded (as ser2net is) shares the ports' state with the
// test: the data bits and parity it sets show in the test's termios, the inputs the test drives
// show in its TIOCMGET.
void TestVirtualPorts::stateSharedWithPrograms()
{
    QString error;
    QVERIFY2(VirtualPorts::shareWithPrograms(&error), qPrintable(error));
    QVERIFY(QFile::exists(VirtualPorts::shimPath()));
    m_ports->setModemInputs(1, TIOCM_RNG);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), VirtualPorts::shimPath());
    program.setProcessEnvironment(env);
    // stty sets the frame on port 0; perl reads the lines of port 1 as a program would.
    program.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("stty -F %1 cs7 parenb parodd && perl -e 'open(my $f, \"<\", "
                                  "\"%2\") or die; my $b = pack(\"i\", 0); "
                                  "ioctl($f, 0x5415, $b) or die; print unpack(\"i\", $b)'")
                       .arg(VirtualPorts::portName(0), VirtualPorts::portName(1))});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().toInt() & (TIOCM_RNG | TIOCM_CTS), TIOCM_RNG);
    termios tio{};
    QVERIFY(m_ports->portTermios(0, &tio));
    QCOMPARE(tio.c_cflag & (CSIZE | PARENB | PARODD), tcflag_t(CS7 | PARENB | PARODD));
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestVirtualPorts)

#include "tst_virtual_ports.moc"
