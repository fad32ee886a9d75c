#include "vl_lib/outside_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Nothing at the path, or a path through something that is no folder.
bool isMissing(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

// Why a file of this kind is refused; empty for a regular file.
QString kindRefusal(mode_t mode)
{
    const char *kind = nullptr;
    if (S_ISREG(mode))
        return {};
    if (S_ISFIFO(mode))
        kind = "a FIFO";
    else if (S_ISCHR(mode))
        kind = "a character device";
    else if (S_ISBLK(mode))
        kind = "a block device";
    else if (S_ISDIR(mode))
        kind = "a directory";
    else if (S_ISSOCK(mode))
        kind = "a socket";
    else
        kind = "a special file";
    return QStringLiteral("is %1, not a regular file").arg(QLatin1String(kind));
}

// Closes fd when it goes out of scope, unless released.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Opens the regular file at path for reading into fd, without blocking. The kind is checked
// before opening (opening some devices has effects of its own) and again once open (the path
// may have changed in between); st holds the open file's status. maxSize < 0: no limit.
OutsideFile::Read openRegular(const QString &path, qint64 maxSize, FdGuard &fd, struct stat *st,
                              QString *reason)
{
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return OutsideFile::Read::Failed;
    };
    auto failed = [&] {
        return isMissing(errno) ? OutsideFile::Read::Missing : fail(systemError(errno));
    };
    if (::stat(native.constData(), st) != 0)
        return failed();
    if (const QString refusal = kindRefusal(st->st_mode); !refusal.isEmpty())
        return fail(refusal);
    if (maxSize >= 0 && st->st_size > maxSize)
        return fail(QStringLiteral("is larger than %1").arg(OutsideFile::sizeText(maxSize)));
    fd.reset(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed();
    if (::fstat(fd.get(), st) != 0)
        return fail(systemError(errno));
    if (const QString refusal = kindRefusal(st->st_mode); !refusal.isEmpty())
        return fail(refusal);
    return OutsideFile::Read::Ok;
}

} // namespace

QString OutsideFile::sizeText(qint64 bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 bytes").arg(bytes);
}

OutsideFile::Read OutsideFile::readAll(const QString &path, QByteArray *bytes, QString *reason,
                                       qint64 maxSize)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return Read::Failed;
    };
    FdGuard fd(-1);
    struct stat st {};
    if (const Read opened = openRegular(path, maxSize, fd, &st, reason); opened != Read::Ok)
        return opened;

    // Read up to one byte past the limit, so a file that grew since is caught too.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(st.st_size, maxSize) + 1));
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > maxSize)
                return fail(QStringLiteral("is larger than %1").arg(sizeText(maxSize)));
            data.resize(std::min<qsizetype>(data.size() * 2, qsizetype(maxSize) + 1));
        }
        const ssize_t n = ::read(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError(errno));
        }
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    if (bytes)
        *bytes = std::move(data);
    return Read::Ok;
}

OutsideFile::Read OutsideFile::openForRead(QFile &file, const QString &path, QString *reason)
{
    FdGuard fd(-1);
    struct stat st {};
    if (const Read opened = openRegular(path, -1, fd, &st, reason); opened != Read::Ok)
        return opened;
    // Read in big pieces: Qt's buffer would only copy them once more.
    if (!file.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        return Read::Failed;
    }
    fd.release();
    return Read::Ok;
}

bool OutsideFile::openForAppend(QFile &file, const QString &path, bool truncate, QString *reason)
{
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (const QString refusal = kindRefusal(st.st_mode); !refusal.isEmpty())
            return fail(refusal);
    } else if (errno != ENOENT) {
        return fail(systemError(errno));
    }
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (truncate ? O_TRUNC : 0);
    FdGuard fd(::open(native.constData(), flags, 0666));
    if (fd.get() < 0)
        return fail(systemError(errno));
    if (::fstat(fd.get(), &st) != 0)
        return fail(systemError(errno));
    if (const QString refusal = kindRefusal(st.st_mode); !refusal.isEmpty())
        return fail(refusal);
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::AutoCloseHandle))
        return fail(file.errorString());
    fd.release();
    return true;
}

bool OutsideFile::writeAll(QFileDevice &file, const QByteArray &bytes, QString *reason)
{
    // Past Qt's file engine, which reports a write that stopped halfway (the disk filled up
    // during it) as "Unknown error".
    if (!file.flush()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.handle(), data, size_t(left));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (reason)
                *reason = n < 0 ? systemError(errno) : QStringLiteral("nothing was written");
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}
