#include "vl_lib/com/driver/net/com_network.h"

#include "vl_lib/com/driver/net/telnet_codec.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QStringList>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// A dead link (no answer at all, not even a reset) is noticed within about half a minute:
// keep-alive probes after 10 s of silence, and unacknowledged data given up after 30 s.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 30000;

} // namespace

ComNetwork::ComNetwork(const QString &comId, QObject *parent) : QObject(parent), m_comId(comId)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this,
            ErrorCapture::guarded([this] { onTimeout(); }));
    m_breakTimer.setSingleShot(true);
    connect(&m_breakTimer, &QTimer::timeout, this, ErrorCapture::guarded([this] {
        if (canControl())
            writeWire(TelnetCodec::control(TelnetCodec::kBreakOff));
    }));
}

ComNetwork::~ComNetwork()
{
    m_connectDone = nullptr;
    doDisconnect();
}

void ComNetwork::setComId(const QString &name)
{
    if (m_phase == Phase::Closed)
        m_comId = name;
}

bool ComNetwork::isConnected() const
{
    return m_phase == Phase::Open && m_socket &&
           m_socket->state() == QAbstractSocket::ConnectedState;
}

bool ComNetwork::isConnecting() const
{
    return m_phase == Phase::Connecting || m_phase == Phase::Negotiating;
}

ComDriver::ConnectResult ComNetwork::doConnect(const LineSettings &line, int gapTime)
{
    std::optional<ConnectResult> outcome;
    doConnectAsync(line, gapTime, [&outcome](const ConnectResult &r) { outcome = r; });
    // The socket's own waits run its signals; the time limit is checked here, since no
    // event loop runs the timer.
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    while (!outcome) {
        if (!m_socket)
            return ConnectResult::failed();
        const int left = int(deadline.remainingTime());
        if (left <= 0) {
            onTimeout();
            continue;
        }
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->waitForReadyRead(left);
        else
            m_socket->waitForConnected(left);
    }
    return *outcome;
}

void ComNetwork::doConnectAsync(const LineSettings &line, int gapTime, ConnectDone done)
{
    qCDebug(vlTrace).noquote() << QStringLiteral("doConnect:") + m_comId;
    if (m_phase != Phase::Closed) {
        if (done)
            done(ConnectResult::failed(tr("已经打开")));
        return;
    }
    QString error;
    m_name = NetPortName::parse(m_comId, &error);
    m_connectDone = std::move(done);
    if (!m_name) {
        failConnect(error);
        return;
    }
    m_line = line;
    m_gapTime = gapTime;
    m_phase = Phase::Connecting;
    m_socket = new QTcpSocket(this);
    // Only ever the host the user named: never through a proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(kReadBufferSize);
    connect(m_socket, &QTcpSocket::connected, this,
            ErrorCapture::guarded([this] { onConnected(); }));
    connect(m_socket, &QTcpSocket::readyRead, this,
            ErrorCapture::guarded([this] { onReadyRead(); }));
    // Wrapped by hand: ErrorCapture::guarded does not build with clang for slots that take
    // arguments.
    connect(m_socket, &QTcpSocket::bytesWritten, this,
            [this](qint64 n) { ErrorCapture::run([&] { onBytesWritten(n); }); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        ErrorCapture::run([&] { onSocketError(e); });
    });
    connect(m_socket, &QTcpSocket::disconnected, this,
            ErrorCapture::guarded([this] { onDisconnected(); }));
    m_connectTimer.start(kConnectTimeoutMs);
    m_socket->connectToHost(m_name->host, m_name->port);
}

void ComNetwork::onConnected()
{
    if (m_phase != Phase::Connecting)
        return;
    tuneSocket();
    if (m_name->kind == NetPortName::Kind::RawTcp) {
        open();
        return;
    }
    m_codec = std::make_unique<TelnetCodec>();
    m_phase = Phase::Negotiating;
    writeWire(m_codec->start());
}

void ComNetwork::tuneSocket()
{
    // Small writes (an auto-reply) go out at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto fd = int(m_socket->socketDescriptor());
    if (fd < 0)
        return;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

void ComNetwork::open()
{
    m_connectTimer.stop();
    m_phase = Phase::Open;
    framer().start(m_gapTime);
    if (!m_early.isEmpty())
        framer().append(std::exchange(m_early, QByteArray()));
    if (auto done = std::exchange(m_connectDone, nullptr))
        done(ConnectResult::opened());
}

void ComNetwork::onReadyRead()
{
    if (!m_socket)
        return;
    QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    if (!m_codec) {
        takeData(bytes);
        return;
    }
    TelnetCodec::Received received = m_codec->receive(bytes);
    if (!received.reply.isEmpty())
        writeWire(received.reply);
    takeData(received.data);
    if (m_phase != Phase::Negotiating || m_codec->comPort() == TelnetCodec::ComPortState::Pending)
        return;
    if (m_codec->comPort() == TelnetCodec::ComPortState::Agreed)
        writeWire(TelnetCodec::openingCommands(m_line));
    else
        MLog::e(QStringLiteral("MDATA"),
                m_comId + QStringLiteral(": the server refused the com port option; line "
                                         "settings, DTR, RTS and break are not sent"));
    open();
}

void ComNetwork::takeData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    if (vlTraceData().isDebugEnabled()) {
        QStringList values;
        for (const char c : data)
            values.append(QString::number(static_cast<quint8>(c)));
        qCDebug(vlTraceData).noquote() << QStringLiteral("RECV:[%1]").arg(values.join(u", "));
    }
    if (m_phase == Phase::Open)
        framer().append(data);
    else if (m_early.size() < kMaxEarlyData)
        m_early.append(data.left(kMaxEarlyData - m_early.size()));
}

void ComNetwork::onBytesWritten(qint64 n)
{
    // Writes complete in order, each once the system has taken all of its bytes. A
    // completion may send again or close the port.
    while (n > 0 && !m_writes.empty()) {
        Write &front = m_writes.front();
        const qint64 take = std::min(n, front.wire - front.sent);
        front.sent += take;
        n -= take;
        if (front.sent < front.wire)
            break;
        Write done = std::move(front);
        m_writes.pop_front();
        if (done.done)
            ErrorCapture::run([&] { done.done(WriteResult{done.raw.size(), std::nullopt}); });
    }
}

void ComNetwork::writeWire(const QByteArray &wire, QByteArray raw, WriteDone done)
{
    if (wire.isEmpty()) {
        if (done)
            done(WriteResult{});
        return;
    }
    m_writes.push_back(Write{std::move(raw), wire.size(), 0, std::move(done)});
    if (m_socket->write(wire) < 0) {
        Write failed = std::move(m_writes.back());
        m_writes.pop_back();
        if (failed.done)
            failed.done(
                WriteResult{0, VlError(m_comId + QStringLiteral(": ") + m_socket->errorString())});
    }
}

void ComNetwork::doSend(const QByteArray &bytes, WriteDone done)
{
    if (!isConnected()) {
        if (done)
            done(WriteResult{});
        return;
    }
    const QByteArray wire = m_codec ? m_codec->encodeData(bytes) : bytes;
    const qint64 waiting = m_socket->bytesToWrite();
    if (waiting > 0 && waiting + wire.size() > kMaxQueued) {
        if (done)
            done(WriteResult{0, VlError(QStringLiteral("send queue of %1 is full").arg(m_comId))});
        return;
    }
    writeWire(wire, bytes, std::move(done));
}

void ComNetwork::doConfig(const LineSettings &line)
{
    m_line = line;
    if (canControl())
        writeWire(TelnetCodec::lineCommands(line));
}

bool ComNetwork::canControl() const
{
    return isConnected() && m_codec && m_codec->comPort() == TelnetCodec::ComPortState::Agreed;
}

bool ComNetwork::setDtr(bool on)
{
    if (!canControl())
        return false;
    m_line.dtr = on;
    writeWire(TelnetCodec::control(on ? TelnetCodec::kDtrOn : TelnetCodec::kDtrOff));
    return true;
}

bool ComNetwork::setRts(bool on)
{
    if (!canControl())
        return false;
    m_line.rts = on;
    writeWire(TelnetCodec::control(on ? TelnetCodec::kRtsOn : TelnetCodec::kRtsOff));
    return true;
}

bool ComNetwork::sendBreak(int ms)
{
    if (!canControl())
        return false;
    // A break still held is lengthened rather than started again.
    if (!m_breakTimer.isActive())
        writeWire(TelnetCodec::control(TelnetCodec::kBreakOn));
    m_breakTimer.start(std::max(ms, 1));
    return true;
}

std::optional<ComDriver::ModemInputs> ComNetwork::modemInputs()
{
    if (!isConnected() || !m_codec)
        return std::nullopt;
    return m_codec->modemInputs();
}

std::optional<ComDriver::LineErrorCounts> ComNetwork::lineErrors()
{
    if (!isConnected() || !m_codec)
        return std::nullopt;
    return m_codec->lineErrors();
}

void ComNetwork::onSocketError(QAbstractSocket::SocketError error)
{
    switch (m_phase) {
    case Phase::Closed:
        break;
    case Phase::Connecting:
    case Phase::Negotiating:
        if (error == QAbstractSocket::SocketTimeoutError)
            onTimeout();
        else
            failConnect(socketReason(error));
        break;
    case Phase::Open:
        if (error != QAbstractSocket::SocketTimeoutError)
            lose(socketReason(error));
        break;
    }
}

void ComNetwork::onDisconnected()
{
    if (m_phase == Phase::Open)
        lose(tr("服务器关闭了连接"));
    else if (isConnecting())
        failConnect(tr("服务器关闭了连接"));
}

void ComNetwork::onTimeout()
{
    if (m_phase == Phase::Connecting)
        failConnect(tr("%1 秒内没有连上").arg(kConnectTimeoutMs / 1000));
    else if (m_phase == Phase::Negotiating)
        failConnect(tr("服务器没有回应 RFC 2217 协商 (原始 TCP 端口请用 tcp://)"));
}

QString ComNetwork::socketReason(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("服务器拒绝连接");
    case QAbstractSocket::RemoteHostClosedError:
        return tr("服务器关闭了连接");
    case QAbstractSocket::HostNotFoundError:
        return tr("找不到主机 %1").arg(m_name ? m_name->host : QString());
    default:
        return tr("网络错误: %1").arg(m_socket ? m_socket->errorString() : QString());
    }
}

void ComNetwork::failConnect(const QString &reason)
{
    qCDebug(vlTrace).noquote() << QStringLiteral("open ") + m_comId + QStringLiteral(" failed!");
    MLog::e(QStringLiteral("MDATA"), m_comId + QStringLiteral(": connect failed: ") + reason);
    closeSocket();
    m_phase = Phase::Closed;
    if (auto done = std::exchange(m_connectDone, nullptr))
        done(ConnectResult::failed(reason));
}

void ComNetwork::lose(const QString &reason)
{
    if (m_phase != Phase::Open)
        return;
    // What arrived before the end is still delivered.
    onReadyRead();
    framer().flush();
    ErrorCapture::run([&] { throw VlError(m_comId + QStringLiteral(": ") + reason); });
    doDisconnect();
    if (onLost)
        ErrorCapture::run([&] { onLost(); });
}

void ComNetwork::doDisconnect()
{
    const bool waiting = isConnecting();
    framer().stop();
    closeSocket();
    m_phase = Phase::Closed;
    if (auto done = std::exchange(m_connectDone, nullptr); done && waiting)
        done(ConnectResult::cancel(tr("已取消")));
}

void ComNetwork::closeSocket()
{
    m_connectTimer.stop();
    m_breakTimer.stop();
    m_early.clear();
    if (QTcpSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // Unfinished writes complete with what was sent of them, in order.
    std::deque<Write> pending = std::exchange(m_writes, {});
    const std::unique_ptr<TelnetCodec> codec = std::move(m_codec);
    for (Write &write : pending) {
        if (!write.done)
            continue;
        const qint64 written = codec ? codec->rawLength(write.raw, write.sent) : write.sent;
        ErrorCapture::run([&] { write.done(WriteResult{written, std::nullopt}); });
    }
}

std::optional<DeviceIdentity> ComNetwork::deviceIdentity() const
{
    DeviceIdentity identity;
    identity.name = m_comId;
    return identity;
}
