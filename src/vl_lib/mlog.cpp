#include "vl_lib/mlog.h"

#include "vl_lib/eutil.h"

#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUdpSocket>

#include <cstdio>

Q_LOGGING_CATEGORY(vlTrace, "vl.trace")
Q_LOGGING_CATEGORY(vlTraceData, "vl.trace.data", QtInfoMsg)

MLog::MLog() = default;
MLog::~MLog() = default;

void MLog::doInit(const QString &documentsDir)
{
    QString docs = documentsDir.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                       : documentsDir;
    docs.replace(u'\\', u'/');
    const QString dir = docs + QStringLiteral("/quarrydesk");
    try {
        EUtil::pathCreate(dir);
    } catch (const std::exception &err) {
        std::fprintf(stderr, "mlog: %s\n", err.what());
    }

    QFile profile(dir + QStringLiteral("/mlog.prof"));
    if (profile.exists()) {
        if (profile.open(QIODevice::ReadOnly))
            applyProfile(QString::fromUtf8(profile.readAll()));
        else
            e(QStringLiteral("MDATA"), QStringLiteral("cannot read %1: %2")
                                           .arg(profile.fileName(), profile.errorString()));
    }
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
            // Digits beyond the port range cannot name a port; they fall back like
            // any other unusable value.
            bool ok = false;
            const qulonglong port = value.toULongLong(&ok);
            udpLogPort = digitsOnly && ok && port <= 65535 ? int(port) : 40123;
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
    emit log.logged(line);
    if (!log.udpDebugEnable || _isInList(log.disableTag, tag))
        return;
    log.doSendSock(line);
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
    const QHostAddress address(udpLogIp.value_or(QStringLiteral("127.0.0.1")));
    if (address.isNull() || udpLogPort < 0 || udpLogPort > 65535)
        return; // not an address: the line is lost silently
    m_socket->writeDatagram(line.toUtf8(), address, quint16(udpLogPort));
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
