#include "virtual_ports.h"

#include "tiocm_shim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxPorts = 64;
const char kSysClassTty[] = "/sys/class/tty";

bool s_inPrivateNamespace = false;
bool s_instanceActive = false;

QString errnoText(const QString &what, int err)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(err)));
}

QByteArray sysEntryPath(int i)
{
    return QByteArray(kSysClassTty) + "/ttyV" + QByteArray::number(i);
}

// Where the /sys/class/tty entry points. libserialport skips targets containing "virtual",
// treats "usb" and "bluetooth" specially and probes "serial8250" ports; this one is a plain
// native port.
QByteArray sysEntryTarget(int i)
{
    return "../../devices/platform/vserial/tty/ttyV" + QByteArray::number(i);
}

// USB trees of the ports that are USB adapters, one per port: /sys/class/tty/.vports/p<i>.
// libserialport skips entries of /sys/class/tty that are no links, so it never lists these.
QByteArray usbRoot(int i)
{
    return QByteArray(kSysClassTty) + "/.vports/p" + QByteArray::number(i);
}

bool writeText(const QByteArray &path, const QString &text)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bytes = text.toUtf8() + '\n';
    const bool ok = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    close(fd);
    return ok;
}

bool makeDirs(const QByteArray &path)
{
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path.at(at) != '/')
            continue;
        const QByteArray part = path.left(at);
        if (mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void removeTree(const QByteArray &path)
{
    nftw(
        path.constData(),
        [](const char *name, const struct stat *, int, FTW *) { return remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Reads the target of a symbolic link; empty when path is not a link.
QByteArray linkTarget(const QByteArray &path)
{
    char buf[4096];
    const ssize_t n = readlink(path.constData(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return QByteArray(buf, int(n));
}

// /dev is shared by every process on the machine whatever the mounts: the port links of
// two test runs would collide there. Inside the private namespace /dev becomes a tmpfs
// whose entries link to the machine's own devices (bound under /dev/.host), so the port
// names exist for this process only and nothing is left behind.
bool makeDevPrivate(QString *error)
{
    // A detached copy of the machine's /dev (with /dev/pts and the other mounts below it),
    // taken before the tmpfs covers /dev and then attached at /dev/.host.
    const int hostDev =
        open_tree(AT_FDCWD, "/dev", OPEN_TREE_CLONE | AT_RECURSIVE | OPEN_TREE_CLOEXEC);
    if (hostDev < 0) {
        *error = errnoText(QStringLiteral("copying the /dev mount failed"), errno);
        return false;
    }
    auto fail = [&](const QString &what) {
        *error = errnoText(what, errno);
        close(hostDev);
        return false;
    };
    if (mount("vl-dev", "/dev", "tmpfs", MS_NOSUID, "mode=0755,size=64k") != 0)
        return fail(QStringLiteral("mounting a tmpfs over /dev failed"));
    if (mkdir("/dev/.host", 0755) != 0)
        return fail(QStringLiteral("making /dev/.host failed"));
    if (move_mount(hostDev, "", AT_FDCWD, "/dev/.host", MOVE_MOUNT_F_EMPTY_PATH) != 0)
        return fail(QStringLiteral("attaching the machine's /dev failed"));
    close(hostDev);

    DIR *dir = opendir("/dev/.host");
    if (!dir) {
        *error = errnoText(QStringLiteral("reading /dev/.host failed"), errno);
        return false;
    }
    bool ok = true;
    while (dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The machine's own ttyV* names (another run's ports) stay out of this view.
        if (name == "." || name == ".." || name.startsWith("ttyV"))
            continue;
        const QByteArray host = "/dev/.host/" + name;
        // Links such as /dev/fd keep their own target; everything else links to the host.
        QByteArray target = linkTarget(host);
        if (target.isEmpty())
            target = host;
        if (symlink(target.constData(), ("/dev/" + name).constData()) != 0) {
            *error = errnoText(QStringLiteral("linking /dev/%1 failed")
                                   .arg(QString::fromLocal8Bit(name)),
                               errno);
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

} // namespace

VirtualPorts::~VirtualPorts()
{
    teardown();
}

bool VirtualPorts::enterPrivateNamespace(QString *error)
{
    if (unshare(CLONE_NEWNS) != 0) {
        const int err = errno;
        QString hint;
        if (err == EPERM)
            hint = QStringLiteral(" (needs root)");
        else if (err == EINVAL)
            hint = QStringLiteral(" (the process already runs more than one thread)");
        if (error)
            *error = errnoText(QStringLiteral("unshare(CLONE_NEWNS) failed") + hint, err);
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (error)
            *error = errnoText(QStringLiteral("making / private failed"), errno);
        return false;
    }
    QString devError;
    if (!makeDevPrivate(&devError)) {
        if (error)
            *error = devError;
        return false;
    }
    s_inPrivateNamespace = true;
    return true;
}

QString VirtualPorts::portName(int i)
{
    return QStringLiteral("/dev/ttyV") + QString::number(i);
}

bool VirtualPorts::shareWithPrograms(QString *error)
{
    static bool shared = false;
    if (shared)
        return true;
    char path[64];
    if (vl_tiocm_share(path, sizeof path) != 0) {
        if (error)
            *error = errnoText(QStringLiteral("sharing the shim state failed"), errno);
        return false;
    }
    qputenv("VL_TIOCM_SHARED", path);
    shared = true;
    return true;
}

QString VirtualPorts::shimPath()
{
    const QString given = qEnvironmentVariable("VL_TIOCM_SHIM");
#ifdef VL_TIOCM_SHIM_PATH
    return given.isEmpty() ? QStringLiteral(VL_TIOCM_SHIM_PATH) : given;
#else
    return given;
#endif
}

bool VirtualPorts::claimName(int i, QString *error)
{
    const QByteArray name = portName(i).toLocal8Bit();
    struct stat st;
    if (lstat(name.constData(), &st) != 0)
        return true;
    // A link to a pty that no longer exists is what a run that died leaves behind: its ptys
    // closed with it. Such a link cannot be in use, so it goes.
    const QByteArray target = linkTarget(name);
    if (S_ISLNK(st.st_mode) && target.startsWith("/dev/pts/") &&
        stat(target.constData(), &st) != 0 && errno == ENOENT && unlink(name.constData()) == 0) {
        qWarning("virtual ports: removed %s, a stale link to %s", name.constData(),
                 target.constData());
        return true;
    }
    QString where;
    if (!target.isEmpty())
        where = QStringLiteral(", it points to \"%1\"").arg(QString::fromLocal8Bit(target));
    *error = QStringLiteral("%1 already exists and was not made by this process%2; is another "
                            "test using virtual ports running?")
                 .arg(portName(i), where);
    return false;
}

bool VirtualPorts::create(int n, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    if (!s_inPrivateNamespace) {
        // Without it the mount over /sys/class/tty would change the whole machine.
        err = QStringLiteral("VirtualPorts::enterPrivateNamespace() was not called");
        return false;
    }
    if (!m_ports.isEmpty() || s_instanceActive) {
        err = QStringLiteral("virtual ports already exist in this process");
        return false;
    }
    if (n < 1 || n > kMaxPorts) {
        err = QStringLiteral("port count %1 out of range 1..%2").arg(n).arg(kMaxPorts);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!claimName(i, &err))
            return false;
    }

    // A tmpfs rather than a bind-mounted directory: nothing is left on disk if the test dies.
    if (mount("vl-vports", kSysClassTty, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              "mode=0755,size=1m") != 0) {
        err = errnoText(QStringLiteral("mounting a tmpfs over %1 failed").arg(kSysClassTty), errno);
        return false;
    }
    m_mounted = true;
    s_instanceActive = true;
    m_ports.resize(n);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
        ok = plug(i, &err);
    // The tmpfs lists the newest entry first; made last to first, the ports are listed
    // in ascending order.
    for (int i = n - 1; i >= 0 && ok; --i)
        ok = addSysEntry(i, &err);
    if (!ok)
        teardown();
    return ok;
}

int VirtualPorts::count() const
{
    return int(m_ports.size());
}

bool VirtualPorts::valid(int i) const
{
    return i >= 0 && i < m_ports.size();
}

bool VirtualPorts::plug(int i, QString *error)
{
    Port &p = m_ports[i];
    auto fail = [&](const QString &what, int err) {
        *error = errnoText(QStringLiteral("%1 (%2)").arg(what, portName(i)), err);
        unplug(i);
        return false;
    };

    // O_CLOEXEC: a child process holding the device end would keep the port from hanging up.
    p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.master < 0)
        return fail(QStringLiteral("posix_openpt failed"), errno);
    char slave[128];
    if (grantpt(p.master) != 0 || unlockpt(p.master) != 0 ||
        ptsname_r(p.master, slave, sizeof slave) != 0)
        return fail(QStringLiteral("setting up the pty failed"), errno);
    p.slavePath = QString::fromLocal8Bit(slave);
    ++p.plugs;
    const int flags = fcntl(p.master, F_GETFL);
    if (flags < 0 || fcntl(p.master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(QStringLiteral("making the pty master non-blocking failed"), errno);

    // Start from the kernel's defaults for a new tty, as a freshly plugged adapter has them
    // (9600 baud, CS8, ICRNL, IXON, OPOST ...). Only the local line editing goes: a real port
    // that nobody has open receives nothing, but a pty's line discipline would echo and edit
    // the device's bytes before the program opens it. sp_open clears these flags anyway.
    termios tio;
    if (tcgetattr(p.master, &tio) != 0)
        return fail(QStringLiteral("tcgetattr on the pty failed"), errno);
    tio.c_lflag &=
        ~tcflag_t(ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetspeed(&tio, B9600);
    if (tcsetattr(p.master, TCSANOW, &tio) != 0)
        return fail(QStringLiteral("tcsetattr on the pty failed"), errno);

    // Opening and closing the slave once puts the master into its "no slave open" state
    // (POLLHUP), which is what isPortOpen() tells apart from an open port.
    const int s = open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s < 0)
        return fail(QStringLiteral("opening %1 failed").arg(p.slavePath), errno);
    struct stat st;
    const int statResult = fstat(s, &st);
    const int statErr = errno;
    close(s);
    if (statResult != 0)
        return fail(QStringLiteral("fstat on %1 failed").arg(p.slavePath), statErr);
    p.device = st.st_rdev;
    vl_tiocm_forget(p.device);

    const QByteArray name = portName(i).toLocal8Bit();
    if (symlink(slave, name.constData()) != 0)
        return fail(QStringLiteral("creating the link failed"), errno);
    p.devLink = true;
    return true;
}

bool VirtualPorts::addUsbTree(int i, QByteArray *target, QString *error)
{
    // As a USB serial adapter's tty sits in sysfs: the USB device (named after its place on
    // the bus), its interface, the serial port, and the tty with a link back to the port.
    const UsbDevice &usb = *m_ports[i].usb;
    const QByteArray name = "ttyV" + QByteArray::number(i);
    const QByteArray location = usb.location.toLocal8Bit();
    const QByteArray device = usbRoot(i) + "/usb" + QByteArray::number(usb.busnum) + '/' + location;
    const QByteArray tty = device + '/' + location + ":1.0/" + name + "/tty/" + name;
    const int devnum = 1 + m_ports[i].plugs;
    bool ok = makeDirs(tty) && symlink(("../../../" + name).constData(), (tty + "/device").constData()) == 0 &&
              writeText(device + "/busnum", QString::number(usb.busnum)) &&
              writeText(device + "/devnum", QString::number(devnum)) &&
              writeText(device + "/idVendor", usb.vid) && writeText(device + "/idProduct", usb.pid);
    const std::pair<const char *, const QString *> optional[] = {
        {"/manufacturer", &usb.manufacturer}, {"/product", &usb.product}, {"/serial", &usb.serial}};
    for (const auto &[file, text] : optional) {
        if (ok && !text->isEmpty())
            ok = writeText(device + file, *text);
    }
    if (!ok) {
        *error = errnoText(QStringLiteral("making the USB tree of %1 failed").arg(portName(i)),
                           errno);
        removeTree(usbRoot(i));
        return false;
    }
    // Relative to /sys/class/tty, as the kernel's links are.
    *target = tty.mid(qsizetype(sizeof kSysClassTty));
    return true;
}

bool VirtualPorts::addSysEntry(int i, QString *error)
{
    QByteArray target = sysEntryTarget(i);
    if (m_ports[i].usb && !addUsbTree(i, &target, error)) {
        unplug(i);
        return false;
    }
    if (symlink(target.constData(), sysEntryPath(i).constData()) != 0) {
        *error = errnoText(
            QStringLiteral("creating the /sys/class/tty entry of %1 failed").arg(portName(i)),
            errno);
        unplug(i);
        return false;
    }
    m_ports[i].sysEntry = true;
    return true;
}

void VirtualPorts::unplug(int i)
{
    Port &p = m_ports[i];
    // Device end first: the kernel hangs up the slave and removes /dev/pts/N, then the names go,
    // in the order udev removes them for a real adapter.
    if (p.master >= 0) {
        close(p.master);
        p.master = -1;
    }
    if (p.devLink) {
        const QByteArray name = portName(i).toLocal8Bit();
        // Only a link that still points to this port's pty is ours to remove.
        if (linkTarget(name) == p.slavePath.toLocal8Bit())
            unlink(name.constData());
        p.devLink = false;
    }
    removeSysEntry(i);
    if (p.device != 0) {
        vl_tiocm_forget(p.device);
        p.device = 0;
    }
    p.slavePath.clear();
}

void VirtualPorts::removeSysEntry(int i)
{
    Port &p = m_ports[i];
    if (p.sysEntry) {
        unlink(sysEntryPath(i).constData());
        p.sysEntry = false;
    }
    removeTree(usbRoot(i));
}

void VirtualPorts::teardown()
{
    for (int i = 0; i < m_ports.size(); ++i)
        unplug(i);
    m_ports.clear();
    if (m_mounted) {
        if (umount2(kSysClassTty, 0) != 0)
            umount2(kSysClassTty, MNT_DETACH);
        m_mounted = false;
        s_instanceActive = false;
    }
}

int VirtualPorts::peerFd(int i) const
{
    return valid(i) ? m_ports[i].master : -1;
}

QByteArray VirtualPorts::readPeer(int i, int minBytes, int timeoutMs)
{
    QByteArray out;
    if (!valid(i) || m_ports[i].master < 0)
        return out;
    const int fd = m_ports[i].master;
    QDeadlineTimer deadline(timeoutMs);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            if (out.size() >= minBytes)
                break;
            continue;
        }
        // EIO: no process holds the port open, and all it wrote has been read.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        if (out.size() >= minBytes || deadline.hasExpired())
            break;
        pollfd pfd{fd, POLLIN, 0};
        const int r = poll(&pfd, 1, int(deadline.remainingTime()));
        if (r == 0)
            break;
        if (r > 0 && !(pfd.revents & POLLIN))
            break; // POLLHUP alone: the port is closed and nothing is left to read
    }
    return out;
}

bool VirtualPorts::writePeer(int i, const QByteArray &data, int timeoutMs)
{
    if (!valid(i) || m_ports[i].master < 0)
        return false;
    const int fd = m_ports[i].master;
    QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (deadline.hasExpired())
            return false;
        pollfd pfd{fd, POLLOUT, 0};
        poll(&pfd, 1, int(deadline.remainingTime()));
    }
    return true;
}

void VirtualPorts::closePeer(int i)
{
    if (valid(i))
        unplug(i);
}

bool VirtualPorts::replug(int i, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    if (!valid(i)) {
        err = QStringLiteral("no virtual port %1").arg(i);
        return false;
    }
    if (m_ports[i].master >= 0) {
        err = QStringLiteral("%1 is plugged in").arg(portName(i));
        return false;
    }
    return claimName(i, &err) && plug(i, &err) && addSysEntry(i, &err);
}

int VirtualPorts::unreadAtPeer(int i) const
{
    int unread = 0;
    if (!valid(i) || m_ports[i].master < 0 || ioctl(m_ports[i].master, FIONREAD, &unread) != 0)
        return -1;
    return unread;
}

bool VirtualPorts::isPortOpen(int i) const
{
    if (!valid(i) || m_ports[i].master < 0)
        return false;
    pollfd pfd{m_ports[i].master, 0, 0};
    if (poll(&pfd, 1, 0) < 0)
        return false;
    return !(pfd.revents & POLLHUP);
}

bool VirtualPorts::portTermios(int i, termios *out) const
{
    // On a pty master tcgetattr reads the slave's settings; the shim adds back the data bits
    // and parity the program set, which the pty itself does not keep.
    if (!valid(i) || m_ports[i].master < 0 || out == nullptr)
        return false;
    if (tcgetattr(m_ports[i].master, out) != 0)
        return false;
    out->c_cflag = vl_tiocm_cflag(m_ports[i].device, out->c_cflag);
    return true;
}

int VirtualPorts::modemLines(int i) const
{
    if (!valid(i) || m_ports[i].master < 0)
        return -1;
    return vl_tiocm_lines(m_ports[i].device);
}

void VirtualPorts::setModemInputs(int i, int bits)
{
    if (valid(i) && m_ports[i].master >= 0)
        vl_tiocm_set_inputs(m_ports[i].device, bits);
}

QString VirtualPorts::slavePath(int i) const
{
    return valid(i) ? m_ports[i].slavePath : QString();
}

QByteArray VirtualPorts::collectPeer(int i, int minBytes, int timeoutMs)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < minBytes && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        got += readPeer(i, minBytes - int(got.size()), 5);
    }
    return got;
}

bool VirtualPorts::setUsbDevice(int i, const std::optional<UsbDevice> &device, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    if (!valid(i)) {
        err = QStringLiteral("no virtual port %1").arg(i);
        return false;
    }
    m_ports[i].usb = device;
    if (!m_ports[i].sysEntry)
        return true;
    removeSysEntry(i);
    return addSysEntry(i, &err);
}

void VirtualPorts::setLineErrors(int i, int frame, int parity, int overrun, int bufOverrun,
                                 int brk)
{
    if (valid(i) && m_ports[i].master >= 0)
        vl_tiocm_set_icount(m_ports[i].device, frame, parity, overrun, bufOverrun, brk);
}

VirtualPorts::BreakState VirtualPorts::breakState(int i) const
{
    BreakState state;
    if (!valid(i) || m_ports[i].master < 0)
        return state;
    int on = 0;
    int count = 0;
    long long last = -1;
    vl_tiocm_break_state(m_ports[i].device, &on, &count, &last);
    state.on = on != 0;
    state.count = count;
    state.lastHeldMs = last;
    return state;
}

void VirtualPorts::setModemReadsFail(int i, bool fail)
{
    if (valid(i) && m_ports[i].master >= 0)
        vl_tiocm_fail_reads(m_ports[i].device, fail ? 1 : 0);
}
