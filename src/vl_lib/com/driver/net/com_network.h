#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/driver/net/net_port_name.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;
class TelnetCodec;

// The driver of a network port (see NetPortName): a TCP connection to the host the user
// named, carrying the bytes as they are ("tcp://") or as telnet with the com port control
// option of RFC 2217 ("rfc2217://"), whose line settings, DTR, RTS and break go to the
// server and whose modem-line and line-error notifications come back.
//
// Everything runs on the user-interface thread without blocking it: the connect (name
// lookup included) is asynchronous and given up after kConnectTimeoutMs, writes are queued
// by the socket (at most kMaxQueued bytes) and complete when the system has taken them. A
// connection that the server closes or the network breaks is lost like an unplugged port.
// No socket listens, and no proxy is used.
class ComNetwork : public QObject, public ComDriver {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 3000;
    // Further writes are refused while this many bytes wait to be sent.
    static constexpr qsizetype kMaxQueued = 16 << 20;
    // The socket reads no further ahead of the framer than this.
    static constexpr qint64 kReadBufferSize = 256 * 1024;
    // Data that arrives before the telnet negotiation ends is kept up to this size.
    static constexpr qsizetype kMaxEarlyData = 256 * 1024;

    explicit ComNetwork(const QString &comId, QObject *parent = nullptr);
    ~ComNetwork() override;

    QString comId() const override { return m_comId; }
    void setComId(const QString &name) override;
    bool isConnected() const override;
    bool isConnecting() const override;
    ConnectResult doConnect(const LineSettings &line, int gapTime) override;
    void doConnectAsync(const LineSettings &line, int gapTime, ConnectDone done) override;
    // Sent to an RFC 2217 server that agreed to the option; nothing for raw TCP.
    void doConfig(const LineSettings &line) override;
    void doSend(const QByteArray &bytes, WriteDone done) override;
    bool canControlLines() const override { return canControl(); }
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    bool sendBreak(int ms) override;
    std::optional<ModemInputs> modemInputs() override;
    std::optional<LineErrorCounts> lineErrors() override;
    // The server to connect to again after the connection was lost: its port name.
    std::optional<DeviceIdentity> deviceIdentity() const override;
    void doDisconnect() override;

    // The telnet side while a telnet connection is up (tests look at its state).
    const TelnetCodec *codec() const { return m_codec.get(); }

private:
    enum class Phase { Closed, Connecting, Negotiating, Open };
    // One write handed to the socket: data (raw, with its completion) or a command.
    struct Write {
        QByteArray raw;
        qint64 wire = 0;
        qint64 sent = 0;
        WriteDone done;
    };

    void onConnected();
    void onReadyRead();
    void onBytesWritten(qint64 n);
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onTimeout();
    void open();
    void takeData(const QByteArray &data);
    void tuneSocket();
    bool canControl() const;
    void writeWire(const QByteArray &wire, QByteArray raw = {}, WriteDone done = {});
    void failConnect(const QString &reason);
    void lose(const QString &reason);
    void closeSocket();
    QString socketReason(QAbstractSocket::SocketError error) const;

    QString m_comId;
    std::optional<NetPortName> m_name;
    Phase m_phase = Phase::Closed;
    // Made for each connect; a child of this driver.
    QTcpSocket *m_socket = nullptr;
    // Telnet ports only, made for each connect.
    std::unique_ptr<TelnetCodec> m_codec;
    QTimer m_connectTimer;
    QTimer m_breakTimer;
    LineSettings m_line;
    int m_gapTime = 50;
    ConnectDone m_connectDone;
    QByteArray m_early;
    std::deque<Write> m_writes;
};
