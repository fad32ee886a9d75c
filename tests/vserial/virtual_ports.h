#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdio>
#include <optional>
#include <sys/types.h>
#include <termios.h>

// Virtual serial ports for tests: pseudo-terminal pairs that the real libserialport lists, opens,
// configures, reads and writes under the names /dev/ttyV0, /dev/ttyV1, ...
//
// libserialport only accepts a port whose name has an entry in /sys/class/tty, and its sp_open
// needs the modem-line ioctls that ptys reject. So, inside a private mount namespace, a small
// tmpfs is mounted over /sys/class/tty holding one entry per virtual port, /dev/ttyVk links to
// the pty slave, and tiocm_shim.c (linked into the test) answers the modem-line ioctls. The test
// keeps the pty master as the device end of each port ("peer").
//
// A mount namespace does not isolate file contents, so /dev itself is replaced inside it by a
// tmpfs linking to the machine's devices: the /dev/ttyVk names are private to the process and
// several test runs can use the harness at once.
//
// Needs root. Call enterPrivateNamespace() first thing in main(), before any thread starts
// (VL_VPORTS_TEST_MAIN does that). One instance with ports may exist per process at a time.
class VirtualPorts {
public:
    // What a USB adapter shows in sysfs, where libserialport reads its identity: the USB
    // device's directory (named after its place on the bus, e.g. "1-3") holds busnum, devnum,
    // idVendor, idProduct and, when not empty, manufacturer, product and serial.
    struct UsbDevice {
        QString vid = QStringLiteral("0403");
        QString pid = QStringLiteral("6001");
        QString manufacturer = QStringLiteral("FTDI");
        QString product = QStringLiteral("FT232R USB UART");
        QString serial = QStringLiteral("A50285BI");
        QString location = QStringLiteral("1-3");
        int busnum = 1;
    };
    // The break a program held on a port: held now, how many were started, how long the
    // last finished one lasted (ms; -1 for none).
    struct BreakState {
        bool on = false;
        int count = 0;
        qint64 lastHeldMs = -1;
    };

    VirtualPorts() = default;
    ~VirtualPorts();
    VirtualPorts(const VirtualPorts &) = delete;
    VirtualPorts &operator=(const VirtualPorts &) = delete;

    // Moves the process into its own mount namespace with "/" made private, so that no mount
    // made here reaches the host. Fails when the process already runs a second thread.
    static bool enterPrivateNamespace(QString *error);

    // "/dev/ttyV" + i.
    static QString portName(int i);

    // Lets programs this process starts see the ports as it does (modem lines, data bits,
    // parity): its shim state moves into shared memory named in the environment
    // (VL_TIOCM_SHARED), which programs started with shimPath() preloaded attach to. Call once,
    // before the ports are used.
    static bool shareWithPrograms(QString *error);
    // The shim as a shared object without sanitizers, for LD_PRELOAD: VL_TIOCM_SHIM, or the one
    // built beside the tests.
    static QString shimPath();

    // Makes n ports (1 to 64); sp_list_ports lists them in ascending order. On failure
    // everything made so far is removed again.
    bool create(int n, QString *error);
    int count() const;

    // Device end (pty master, non-blocking) of port i, or -1 once the peer is closed.
    int peerFd(int i) const;
    // Bytes the program wrote to port i: returns as soon as at least minBytes have arrived,
    // otherwise what arrived within timeoutMs. Stops early when no process holds the port open.
    QByteArray readPeer(int i, int minBytes, int timeoutMs);
    // Like readPeer, but keeps the calling thread's event loop running while it waits, for
    // tests whose program side (timers, queued writes) lives on that thread.
    QByteArray collectPeer(int i, int minBytes, int timeoutMs = 3000);
    // Writes all of data to port i, as the device sending it; false on error or timeout.
    bool writePeer(int i, const QByteArray &data, int timeoutMs = 2000);
    // Unplugs port i: the device end closes, which hangs up the port for every process that has
    // it open (as a removed USB adapter does), and its /dev and /sys/class/tty entries go away.
    void closePeer(int i);
    // Plugs port i in again after closePeer: a fresh pty under the same name.
    bool replug(int i, QString *error);

    // Bytes the program wrote to port i that the device end has not read yet; -1 when the
    // peer is closed.
    int unreadAtPeer(int i) const;
    // True while some process holds port i open (the program's side of the pty).
    bool isPortOpen(int i) const;
    // The line settings the program applied to port i (baud rate, bits, parity, stop bits).
    bool portTermios(int i, termios *out) const;
    // Modem lines of port i as TIOCMGET reports them to the program (TIOCM_* bits).
    int modemLines(int i) const;
    // Sets the lines the device drives (TIOCM_CTS, TIOCM_DSR, TIOCM_CD, TIOCM_RI).
    void setModemInputs(int i, int bits);
    // The pty slave behind port i, e.g. "/dev/pts/3"; empty once unplugged.
    QString slavePath(int i) const;

    // Makes port i a USB adapter (or a plain port again with nullopt): its /sys/class/tty
    // entry leads into the device's USB tree. Kept across closePeer and replug, and takes
    // effect at once on a plugged port. Each plug counts as a new USB address (devnum).
    bool setUsbDevice(int i, const std::optional<UsbDevice> &device, QString *error = nullptr);
    // Line error counts the driver's TIOCGICOUNT on port i reports from now on; until the
    // first call the request fails, as on a driver without counts.
    void setLineErrors(int i, int frame, int parity, int overrun, int bufOverrun, int brk);
    BreakState breakState(int i) const;
    // While set, reading the modem lines of port i fails (EIO) and nothing else does.
    void setModemReadsFail(int i, bool fail);

private:
    struct Port {
        int master = -1;
        QString slavePath;
        dev_t device = 0;
        bool devLink = false;
        bool sysEntry = false;
        std::optional<UsbDevice> usb;
        int plugs = 0;
    };

    bool claimName(int i, QString *error);
    bool plug(int i, QString *error);
    bool addSysEntry(int i, QString *error);
    bool addUsbTree(int i, QByteArray *target, QString *error);
    void removeSysEntry(int i);
    void unplug(int i);
    void teardown();
    bool valid(int i) const;

    QVector<Port> m_ports;
    bool m_mounted = false;
};

// main() for a Qt Test executable using VirtualPorts: enters the private mount namespace before
// the application object (and any thread) exists, then runs the test class.
#define VL_VPORTS_TEST_MAIN(AppType, TestClass)                                                    \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QString vportsError;                                                                       \
        if (!VirtualPorts::enterPrivateNamespace(&vportsError)) {                                  \
            fprintf(stderr, "virtual ports: %s\n", qPrintable(vportsError));                       \
            return 1;                                                                              \
        }                                                                                          \
        AppType app(argc, argv);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
