#include "vl_lib/com/com_process.h"

#include "vl_lib/com/port_reader.h"
#include "vl_lib/com/sp_check.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"

#include <QTimer>

#include <libserialport.h>

#include <cerrno>
#include <sys/file.h>
#include <sys/ioctl.h>

ComProcess::ComProcess(const QString &name, QObject *parent) : QObject(parent), comId(name) {}

ComProcess::~ComProcess()
{
    doDisconnect();
}

void ComProcess::setComId(const QString &name)
{
    if (!m_port)
        comId = name;
}

bool ComProcess::isConnected() const
{
    if (!m_port || !m_reader)
        return false;
    int fd = -1;
    return sp_get_port_handle(m_port, &fd) == SP_OK && fd > 0;
}

bool ComProcess::doConnect(int baudrate, int databits, int gapTime, const QString &parity,
                           int stopbits)
{
    qCDebug(vlTrace).noquote() << QStringLiteral("doConnect:%1,%2,%3,%4,%5")
                                      .arg(comId)
                                      .arg(baudrate)
                                      .arg(databits)
                                      .arg(stopbits)
                                      .arg(parity);
    if (m_port)
        return false;
    try {
        SpCheck::check(sp_get_port_by_name(comId.toLocal8Bit().constData(), &m_port),
                       "sp_get_port_by_name");
        SpCheck::check(sp_open(m_port, SP_MODE_READ_WRITE), "sp_open");
        claimExclusive();
        m_reader = std::make_unique<PortReader>(m_port, [this] { notifyRead(); });
        // The configuration is applied before reading starts; a refused setting closes the
        // port again below.
        doConfig(baudrate, databits, stopbits, parity);
        m_reader->start();
        m_writer = std::make_unique<PortWriter>(m_port, [this] { notifyWritten(); });
        m_writer->start();
        m_buffer = QByteArray();
        startReadPackTimer(gapTime);
        return true;
    } catch (...) {
        qCDebug(vlTrace).noquote() << ErrorCapture::describe(std::current_exception());
        qCDebug(vlTrace).noquote() << QStringLiteral("open ") + comId + QStringLiteral(" failed!");
        closePort();
        return false;
    }
}

void ComProcess::doConfig(std::optional<int> baud, std::optional<int> db, std::optional<int> sb,
                          const std::optional<QString> &p)
{
    if (!m_port)
        return;
    if (!m_config) {
        // Read once per port object, then reused, so that settings the driver does not
        // touch (flow control and the like) stay as the port had them.
        SpCheck::check(sp_new_config(&m_config), "sp_new_config");
        const int got = sp_get_config(m_port, m_config);
        if (got < 0) {
            sp_free_config(m_config);
            m_config = nullptr;
            SpCheck::check(got, "sp_get_config");
        }
        // Software flow control, on by default for a Linux tty, would swallow the bytes
        // 0x11 and 0x13 of binary data in both directions.
        SpCheck::check(sp_set_config_xon_xoff(m_config, SP_XONXOFF_DISABLED),
                       "sp_set_config_xon_xoff");
    }
    if (baud)
        SpCheck::check(sp_set_config_baudrate(m_config, *baud), "sp_set_config_baudrate");
    if (db)
        SpCheck::check(sp_set_config_bits(m_config, *db), "sp_set_config_bits");
    if (sb)
        SpCheck::check(sp_set_config_stopbits(m_config, *sb == 2 ? 2 : 1),
                       "sp_set_config_stopbits");
    if (p) {
        if (*p == QLatin1String("None"))
            SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_NONE), "sp_set_config_parity");
        else if (*p == QLatin1String("Odd"))
            SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_ODD), "sp_set_config_parity");
        else if (*p == QLatin1String("Even"))
            SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_EVEN), "sp_set_config_parity");
    }
    qCDebug(vlTrace).noquote() << QStringLiteral("config:%1 baud=%2 bits=%3 stop=%4 parity=%5")
                                      .arg(comId)
                                      .arg(baud.value_or(-1))
                                      .arg(db.value_or(-1))
                                      .arg(sb.value_or(-1))
                                      .arg(p.value_or(QString()));
    SpCheck::check(sp_set_config(m_port, m_config), "sp_set_config");
}

void ComProcess::claimExclusive()
{
    // Two programs (or two entries) on one port would steal each other's bytes. A tty
    // opens any number of times, so the driver claims the port: TIOCEXCL keeps other
    // programs out, the lock also other entries of this program and processes running as
    // root.
    int fd = -1;
    SpCheck::check(sp_get_port_handle(m_port, &fd), "sp_get_port_handle");
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw VlError(QStringLiteral("%1 is in use").arg(comId), errno);
    ioctl(fd, TIOCEXCL);
}

void ComProcess::startReadPackTimer(int gapTime)
{
    m_lastSeen = 0;
    if (!m_readPackTimer) {
        m_readPackTimer = new QTimer(this);
        m_readPackTimer->setTimerType(Qt::PreciseTimer);
        connect(m_readPackTimer, &QTimer::timeout, this,
                [this] { ErrorCapture::run([this] { tick(); }); });
    }
    // A period of 0 would turn the timer into a busy loop.
    m_readPackTimer->start(std::max(gapTime, 1));
}

void ComProcess::doSend(const QByteArray &bytes, PortWriter::Done done)
{
    if (!isConnected() || !m_writer) {
        if (done)
            done(PortWriter::Result{});
        return;
    }
    if (!m_writer->enqueue(bytes, done) && done)
        done(PortWriter::Result{0, VlError(QStringLiteral("send queue of %1 is full").arg(comId))});
}

void ComProcess::doDisconnect()
{
    if (m_readPackTimer) {
        m_readPackTimer->stop();
        delete m_readPackTimer;
        m_readPackTimer = nullptr;
    }
    closePort();
}

QStringList ComProcess::availablePorts()
{
    sp_port **ports = nullptr;
    SpCheck::check(sp_list_ports(&ports), "sp_list_ports");
    QStringList names;
    for (sp_port **p = ports; *p; ++p)
        names.append(QString::fromLocal8Bit(sp_get_port_name(*p)));
    sp_free_port_list(ports);
    return names;
}

void ComProcess::tick()
{
    const qsizetype n = m_buffer.size();
    if (n == 0) {
        m_lastSeen = 0;
    } else if (n == m_lastSeen) {
        m_lastSeen = 0;
        deliverFrame(n);
    } else {
        m_lastSeen = n;
    }
}

void ComProcess::closePort()
{
    // The threads end before the port they use is closed and freed.
    if (m_reader)
        m_reader->stop();
    std::unique_ptr<PortWriter> writer = std::move(m_writer);
    if (writer)
        writer->stop();
    m_reader.reset();
    if (m_port) {
        int fd = -1;
        if (sp_get_port_handle(m_port, &fd) == SP_OK && fd > 0)
            sp_close(m_port);
        sp_free_port(m_port);
        m_port = nullptr;
    }
    if (m_config) {
        sp_free_config(m_config);
        m_config = nullptr;
    }
    // Sends still queued complete now, in order, before any later send on a closed port.
    if (writer)
        writer->deliver();
}

void ComProcess::takeRead()
{
    if (!m_reader)
        return;
    PortReader::Taken taken = m_reader->take();
    if (!taken.bytes.isEmpty()) {
        if (vlTraceData().isDebugEnabled()) {
            QStringList values;
            for (const char c : std::as_const(taken.bytes))
                values.append(QString::number(static_cast<quint8>(c)));
            qCDebug(vlTraceData).noquote() << QStringLiteral("RECV:[%1]").arg(values.join(u", "));
        }
        appendChunk(taken.bytes);
    }
    if (taken.error && m_port)
        portLost(*taken.error);
}

void ComProcess::appendChunk(const QByteArray &chunk)
{
    if (m_buffer.isEmpty())
        m_buffer = chunk;
    else
        m_buffer.append(chunk);
    while (m_port && m_buffer.size() >= maxFrame) {
        m_lastSeen = 0;
        deliverFrame(maxFrame);
    }
}

void ComProcess::deliverFrame(qsizetype n)
{
    QByteArray frame;
    if (n >= m_buffer.size()) {
        frame = std::exchange(m_buffer, QByteArray());
    } else {
        frame = m_buffer.left(n);
        m_buffer.remove(0, n);
    }
    if (onFrame && !frame.isEmpty())
        ErrorCapture::run([&] { onFrame(frame); });
}

void ComProcess::portLost(const VlError &error)
{
    // What arrived before the failure is still delivered.
    if (!m_buffer.isEmpty())
        deliverFrame(m_buffer.size());
    ErrorCapture::run(
        [&] { throw VlError(comId + QStringLiteral(": ") + error.message(), error.code()); });
    doDisconnect();
    if (onLost)
        ErrorCapture::run([&] { onLost(); });
}

void ComProcess::notifyRead()
{
    QMetaObject::invokeMethod(this, ErrorCapture::guarded([this] { takeRead(); }),
                              Qt::QueuedConnection);
}

void ComProcess::notifyWritten()
{
    QMetaObject::invokeMethod(this, ErrorCapture::guarded([this] {
                                  if (m_writer)
                                      m_writer->deliver();
                              }),
                              Qt::QueuedConnection);
}
