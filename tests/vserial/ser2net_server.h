#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

// Debian's ser2net (4.x) serving virtual ports on 127.0.0.1, for tests and benches: each port
// once as telnet with RFC 2217 or as raw TCP, from a generated configuration, on a free TCP
// port. It runs as a child process inside the caller's private namespace, with the ioctl shim
// preloaded and the shim state shared (VirtualPorts::shareWithPrograms), so that the settings
// and modem lines it sets on a port are the ones the test sees.
class Ser2NetServer {
public:
    enum class Protocol { Rfc2217, RawTcp };

    Ser2NetServer();
    ~Ser2NetServer();
    Ser2NetServer(const Ser2NetServer &) = delete;
    Ser2NetServer &operator=(const Ser2NetServer &) = delete;

    // Serves device (for example "/dev/ttyV0") from the next start; returns the port's index.
    int serve(const QString &device, Protocol protocol);
    // Starts ser2net and waits until every port listens (10 s at most).
    bool start(QString *error);
    // Ends ser2net (SIGTERM, then SIGKILL) and waits for it; its connections close.
    void stop();
    bool isRunning() const;
    qint64 pid() const;

    quint16 tcpPort(int i) const { return m_ports.at(i).tcpPort; }
    // The port as the program names it: "rfc2217://127.0.0.1:N" or "tcp://127.0.0.1:N".
    QString portName(int i) const;
    // What ser2net printed so far.
    QByteArray output() const;
    // A TCP port on 127.0.0.1 that nothing listens on right now.
    static quint16 freePort();

private:
    struct Port {
        QString device;
        Protocol protocol;
        quint16 tcpPort;
    };

    QByteArray config() const;
    bool listening() const;

    QList<Port> m_ports;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};
