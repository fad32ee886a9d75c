#pragma once

#include "vl_lib/single_instance.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QUdpSocket;

// Informal console traces ("doConnect:", "getShowComs", ...). The per-chunk data trace
// is off by default since it would cost more than the data handling itself; enable it
// with QT_LOGGING_RULES="vl.trace.data.debug=true".
Q_DECLARE_LOGGING_CATEGORY(vlTrace)
Q_DECLARE_LOGGING_CATEGORY(vlTraceData)

// The error log. Every line "[error]" + tag + "::" + message goes to the console and,
// when the profile "quarrydesk/mlog.prof" in the user's Documents folder switches it on,
// as one UDP datagram to a log viewer.
class MLog : public QObject, public SingleInstance<MLog> {
    Q_OBJECT
public:
    MLog();
    ~MLog() override;

    // Reads the profile under documentsDir (the user's Documents folder when empty) and
    // binds the socket when forwarding is on. A malformed profile never throws.
    void doInit(const QString &documentsDir = {});
    // The profile's path: the one doInit read, or where it would read it before.
    QString profilePath() const;
    // Applies the lines of a profile text (key=value lines).
    void applyProfile(const QString &text);

    // Logs one error line; returns at once. Any thread may log. Without a log object (before
    // start-up made it or after it was freed) the line only goes to the console.
    static void e(const QString &tag, const QString &message);

    void doSendSock(const QString &line);
    static bool _isInList(const QStringList &list, const QString &tag);
    // An IPv4 address written as exactly four decimal numbers 0 to 255 ("192.168.1.10";
    // leading zeros are decimal too); absent for anything else.
    static std::optional<quint32> parseIpv4(const QString &text);

    bool udpDebugEnable = false;
    // As written in the profile; a port above 65535 makes every send fail silently.
    quint64 udpLogPort = 40123;
    std::optional<QString> udpLogIp;
    QStringList disableTag;
    bool binding = false;

signals:
    // Every logged line, as printed (for observers such as tests).
    void logged(const QString &line);

private:
    bool bindSocket();
    // Sends one logged line to the forwarding socket, on the log's thread.
    void forward(const QString &tag, const QString &line);

    std::unique_ptr<QUdpSocket> m_socket;
    QString m_profilePath;
};
