#include "vl_lib/mlog.h"

#include "vl_lib/eutil.h"
#include "vl_lib/outside_file.h"

#include <QHostAddress>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>

Q_LOGGING_CATEGORY(vlTrace, "vl.trace")
Q_LOGGING_CATEGORY(vlTraceData, "vl.trace.data", QtInfoMsg)

MLog::MLog() = default;
MLog::~MLog() = default;

namespace {

QString profileFolder(const QString &documentsDir)
{
    QString docs = documentsDir.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                       : documentsDir;
    docs.replace(u'\\', u'/');
    return docs + QStringLiteral("/quarrydesk");
}

} // namespace

QString MLog::profilePath() const
{
    return m_profilePath.isEmpty() ? profileFolder({}) + QStringLiteral("/mlog.prof")
                                   : m_profilePath;
}

void MLog::doInit(const QString &documentsDir)
{
    const QString dir = profileFolder(documentsDir);
    try {
        EUtil::pathCreate(dir);
    } catch (const std::exception &err) {
        e(QStringLiteral("MDATA"), QString::fromUtf8(err.what()));
    }

    const QString profile = dir + QStringLiteral("/mlog.prof");
    m_profilePath = profile;
    QByteArray text;
    QString reason;
    if (OutsideFile::readAll(profile, &text, &reason) == OutsideFile::Read::Ok)
        applyProfile(QString::fromUtf8(text));
    else if (!reason.isEmpty())
        e(QStringLiteral("MDATA"), QStringLiteral("cannot read %1: %2").arg(profile, reason));
    if (udpDebugEnable && udpLogIp && !parseIpv4(*udpLogIp))
        e(QStringLiteral("MDATA"),
          QStringLiteral("udpLogIp \"%1\" in %2 is not an IPv4 address of four decimal numbers "
                         "0 to 255: error lines are not forwarded")
              .arg(*udpLogIp, profile));
    if (udpDebugEnable && !m_socket && !bindSocket())
        e(QStringLiteral("MDATA"), QStringLiteral("log forwarding: bind failed"));
}

void MLog::applyProfile(const QString &text)
{
    if (text.isEmpty())
        return;
    for (const QString &line : EUtil::trimSplit(text, QStringLiteral("\n"))) {
        const QStringList parts = EUtil::trimSplit(line, QStringLiteral("="));
        if (parts.size() != 2)
            continue;
        const QString &key = parts[0];
        const QString &value = parts[1];
        if (key == u"udpDebugEnable") {
            udpDebugEnable = value == u"TRUE";
        } else if (key == u"udpLogPort") {
            bool digitsOnly = !value.isEmpty();
            for (QChar c : value)
                digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
            // Digits are kept as they are: a number beyond the port range makes every send
            // fail. Only digits too many for 64 bits fall back like other unusable values.
            bool ok = false;
            const qulonglong port = value.toULongLong(&ok);
            udpLogPort = digitsOnly && ok ? port : 40123;
        } else if (key == u"udpLogIp") {
            udpLogIp = value;
        } else if (key == u"disableTag") {
            disableTag += EUtil::trimSplit(value, QStringLiteral(","));
        }
    }
}

void MLog::e(const QString &tag, const QString &message)
{
    const QString line = QStringLiteral("[error]") + tag + QStringLiteral("::") + message;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!hasInstance())
        return;
    MLog &log = instance();
    // Observers hear of the line on the thread that logged it (Qt queues it for those that
    // live elsewhere); the forwarding socket belongs to the log's own thread.
    emit log.logged(line);
    if (QThread::currentThread() != log.thread()) {
        QMetaObject::invokeMethod(
            &log, [&log, tag, line] { log.forward(tag, line); }, Qt::QueuedConnection);
        return;
    }
    log.forward(tag, line);
}

void MLog::forward(const QString &tag, const QString &line)
{
    if (!udpDebugEnable || _isInList(disableTag, tag))
        return;
    doSendSock(line);
}

bool MLog::bindSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::AnyIPv4, 0))
        return false;
    m_socket = std::move(socket);
    return true;
}

void MLog::doSendSock(const QString &line)
{
    if (!m_socket) {
        if (binding)
            return;
        binding = true;
        const bool bound = bindSocket();
        // Cleared whatever the outcome, so one failed bind does not silence forwarding
        // for the rest of the run. The failure goes to the console only: logging it
        // through e() would come straight back here.
        binding = false;
        if (!bound) {
            std::fputs("mlog: cannot bind the log forwarding socket\n", stderr);
            return;
        }
    }
    const std::optional<quint32> address =
        parseIpv4(udpLogIp.value_or(QStringLiteral("127.0.0.1")));
    if (!address || udpLogPort > 65535)
        return; // no address or no port: the line is lost silently
    m_socket->writeDatagram(line.toUtf8(), QHostAddress(*address), quint16(udpLogPort));
}

std::optional<quint32> MLog::parseIpv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        address = address << 8 | quint32(value);
    }
    return address;
}

bool MLog::_isInList(const QStringList &list, const QString &tag)
{
    const QString upper = tag.toUpper();
    for (const QString &entry : list) {
        if (entry.toUpper() == upper)
            return true;
    }
    return false;
}
