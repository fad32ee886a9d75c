#pragma once

// mbpoll, a real Modbus RTU master, as a test peer on a virtual port (header only: needs the
// virtual ports, which only the serial, e2e, faults and headless tests link).

#include "virtual_ports.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace MbpollMaster {

// The first request mbpoll sends on virtual port i, as its device end receives it: mbpoll runs
// once in RTU mode at its defaults (19200 baud, even parity) with options, then the port, then
// values to write, and gives up 0.3 s after its request, as nobody answers. Empty, with error
// set, when mbpoll is missing or sent less than a whole request. VirtualPorts::shareWithPrograms
// must have run before the ports were made.
inline QByteArray request(VirtualPorts &ports, int i, const QStringList &options,
                          const QStringList &values, QString *error)
{
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty()) {
        *error = QStringLiteral("mbpoll is not installed (scripts/setup.sh)");
        return {};
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), VirtualPorts::shimPath());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(mbpoll, QStringList{"-m", "rtu", "-1", "-o", "0.3"} + options +
                              QStringList{VirtualPorts::portName(i)} + values);
    if (!process.waitForStarted(5000)) {
        *error = QStringLiteral("mbpoll did not start: ") + process.errorString();
        return {};
    }
    // The request's length: 8 bytes, or for a write of several coils or registers 9 plus the
    // byte count in its seventh byte.
    const auto length = [](const QByteArray &got) {
        return got.size() >= 7 && (got[1] == 0x0f || got[1] == 0x10)
                   ? 9 + static_cast<uchar>(got[6])
                   : 8;
    };
    QByteArray got;
    QDeadlineTimer deadline(5000);
    while (got.size() < length(got) && !deadline.hasExpired()) {
        // Reading stops early while mbpoll has not opened the port yet.
        got += ports.readPeer(i, length(got) - int(got.size()), 100);
        if (process.state() == QProcess::NotRunning && ports.unreadAtPeer(i) <= 0)
            break;
    }
    process.waitForFinished(5000);
    if (got.size() < length(got)) {
        *error = QStringLiteral("mbpoll sent %1: %2")
                     .arg(QString::fromLatin1(got.toHex(' ')),
                          QString::fromLocal8Bit(process.readAll()));
        return {};
    }
    return got;
}

} // namespace MbpollMaster
