#include "ser2net_server.h"

#include "virtual_ports.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

Ser2NetServer::Ser2NetServer() = default;

Ser2NetServer::~Ser2NetServer()
{
    stop();
}

int Ser2NetServer::serve(const QString &device, Protocol protocol)
{
    // A port number of 0 from a failed probe is kept here and only reported later by start.
    m_ports.append(Port{device, protocol, freePort()});
    return int(m_ports.size()) - 1;
}

quint16 Ser2NetServer::freePort()
{
    // Port 0 lets the kernel choose a port; the probe closes when it goes out of scope, leaving
    // that number unbound.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString Ser2NetServer::portName(int i) const
{
    const Port &port = m_ports.at(i);
    return (port.protocol == Protocol::Rfc2217 ? QStringLiteral("rfc2217://127.0.0.1:")
                                               : QStringLiteral("tcp://127.0.0.1:")) +
           QString::number(port.tcpPort);
}

QByteArray Ser2NetServer::config() const
{
    // ser2net 4.x YAML: one connection per port; "local" ignores the modem lines for opening.
    QByteArray yaml = "%YAML 1.1\n---\n";
    for (qsizetype i = 0; i < m_ports.size(); ++i) {
        const Port &port = m_ports.at(i);
        const QByteArray accepter =
            port.protocol == Protocol::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp";
        yaml += "connection: &port" + QByteArray::number(i) + "\n  accepter: " + accepter +
                ",127.0.0.1," + QByteArray::number(port.tcpPort) + "\n  connector: serialdev," +
                port.device.toLocal8Bit() + ",115200n81,local\n";
    }
    return yaml;
}

bool Ser2NetServer::start(QString *error)
{
    // Every early return goes through here: the message is stored when error is given, and stop
    // runs before false is returned.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        stop();
        return false;
    };
    if (m_process)
        return fail(QStringLiteral("ser2net is already running"));
    // The shared table lets ser2net's shim and this process see the same device state.
    if (!qEnvironmentVariableIsSet("VL_TIOCM_SHARED"))
        return fail(QStringLiteral("VirtualPorts::shareWithPrograms() was not called"));
    const QString shim = VirtualPorts::shimPath();
    if (shim.isEmpty() || !QFile::exists(shim))
        return fail(QStringLiteral("the shim for LD_PRELOAD was not found (%1)").arg(shim));
    // A port whose probe failed in serve carries 0.
    for (const Port &port : std::as_const(m_ports)) {
        if (port.tcpPort == 0)
            return fail(QStringLiteral("no free TCP port"));
    }
    // Kept in m_dir so the configuration file outlives this call while ser2net reads it.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("ser2net.yaml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(path));
    file.close();

    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), shim);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground, logging to its output, without UUCP lock files (they would live in
    // the machine's /var/lock, shared by every test run).
    m_process->start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-d"),
                                                 QStringLiteral("-u"), QStringLiteral("-c"), path});
    if (!m_process->waitForStarted(5000))
        return fail(QStringLiteral("ser2net did not start: %1 (is it installed?)")
                        .arg(m_process->errorString()));
    const QDeadlineTimer deadline(10000);
    // Checks every 5 ms, handling pending events in between, for at most 10 s.
    while (!listening()) {
        if (m_process->state() != QProcess::Running)
            return fail(QStringLiteral("ser2net ended: ") + QString::fromLocal8Bit(output()));
        if (deadline.hasExpired())
            return fail(QStringLiteral("ser2net does not listen: ") +
                        QString::fromLocal8Bit(output()));
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

bool Ser2NetServer::listening() const
{
    // Read from the kernel's socket table rather than by connecting, which would open the
    // serial port behind it.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const Port &port : m_ports) {
        const QByteArray local =
            "0100007F:" + QByteArray::number(port.tcpPort, 16).toUpper().rightJustified(4, '0');
        bool found = false;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Field 1 is the local address and field 3 the state, where 0A means listening.
            if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A") {
                found = true;
                break;
            }
        }
        // A single port that is not yet listening fails the whole check.
        if (!found)
            return false;
    }
    return true;
}

void Ser2NetServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // SIGTERM first; SIGKILL only if the process is still running after 5 s.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Collects the last output into m_output before the QProcess is destroyed.
    output();
    m_process.reset();
}

bool Ser2NetServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 Ser2NetServer::pid() const
{
    // 0 before start and after stop.
    return m_process ? m_process->processId() : 0;
}

QByteArray Ser2NetServer::output() const
{
    // readAll drains the process's buffer, so each chunk is appended only once; m_output is
    // mutable so that this const method can keep accumulating it.
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}
