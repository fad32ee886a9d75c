#include "vl_lib/com/driver/serial/com_process.h"

#include "vl_lib/com/driver/serial/port_reader.h"
#include "vl_lib/com/driver/serial/port_writer.h"
#include "vl_lib/com/driver/serial/serial_devices.h"
#include "vl_lib/com/driver/serial/sp_check.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"

#include <QTimer>

#include <libserialport.h>

#include <algorithm>
#include <cerrno>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// The line settings in a console trace: baud rate, data bits, stop bits and parity.
QString traceText(const LineSettings &line)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(line.baudrate)
        .arg(line.databits)
        .arg(line.stopbits)
        .arg(line.parity);
}

} // namespace

ComProcess::ComProcess(const QString &name, QObject *parent) : QObject(parent), m_comId(name)
{
    // libserialport's default debug handler looks up an environment variable on every call;
    // the reader makes several calls per chunk.
    static const bool quiet = (sp_set_debug_handler(nullptr), true);
    Q_UNUSED(quiet);
    // The reader times the frame gaps with its waits and keeps what it reads until a gap
    // has passed or the frame bound is near; then the framer takes it in and decides.
    framer().setOwnTimer(false);
    framer().onPull = [this] { takeRead(); };
    framer().onHoldLimit = [this](qsizetype bytes) {
        if (m_reader)
            m_reader->setHoldLimit(bytes);
    };
}

ComProcess::~ComProcess()
{
    doDisconnect();
}

void ComProcess::setComId(const QString &name)
{
    if (!m_port)
        m_comId = name;
}

bool ComProcess::isConnected() const
{
    if (!m_port || !m_reader)
        return false;
    int fd = -1;
    return sp_get_port_handle(m_port, &fd) == SP_OK && fd > 0;
}

ComDriver::ConnectResult ComProcess::doConnect(const LineSettings &line, int gapTime)
{
    qCDebug(vlTrace).noquote() << QStringLiteral("doConnect:") + m_comId + u',' + traceText(line);
    if (m_port)
        return ConnectResult::failed(tr("已经打开"));
    // libserialport finds no such device (it says only "invalid argument").
    if (sp_get_port_by_name(m_comId.toLocal8Bit().constData(), &m_port) != SP_OK) {
        m_port = nullptr;
        qCDebug(vlTrace).noquote()
            << QStringLiteral("open ") + m_comId + QStringLiteral(" failed!");
        return ConnectResult::failed(tr("没有这个串口: %1").arg(m_comId));
    }
    try {
        const DeviceIdentity device = SerialPortInfo::of(m_port).identity();
        SpCheck::check(sp_open(m_port, SP_MODE_READ_WRITE), "sp_open");
        claimExclusive();
        m_dtr = line.dtr;
        m_rts = line.rts;
        m_reader = std::make_unique<PortReader>(m_port, [this] { notifyRead(); });
        // The configuration is applied before reading starts; a refused setting closes the
        // port again below.
        doConfig(line);
        m_errorBase = readErrorCounts();
        m_reader->start();
        m_writer = std::make_unique<PortWriter>(m_port, [this] { notifyWritten(); });
        m_writer->setDsrGate(m_flow == FlowControl::DtrDsr);
        m_writer->start();
        framer().start(gapTime);
        m_device = device;
        m_reader->setGap(framer().gap());
        return ConnectResult::opened();
    } catch (...) {
        const QString reason = ErrorCapture::describe(std::current_exception());
        qCDebug(vlTrace).noquote() << reason;
        qCDebug(vlTrace).noquote()
            << QStringLiteral("open ") + m_comId + QStringLiteral(" failed!");
        closePort();
        return ConnectResult::failed(reason);
    }
}

void ComProcess::doConfig(const LineSettings &line)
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
    }
    SpCheck::check(sp_set_config_baudrate(m_config, line.baudrate), "sp_set_config_baudrate");
    SpCheck::check(sp_set_config_bits(m_config, line.databits), "sp_set_config_bits");
    SpCheck::check(sp_set_config_stopbits(m_config, line.stopbits == 2 ? 2 : 1),
                   "sp_set_config_stopbits");
    if (line.parity == QLatin1String("None"))
        SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_NONE), "sp_set_config_parity");
    else if (line.parity == QLatin1String("Odd"))
        SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_ODD), "sp_set_config_parity");
    else if (line.parity == QLatin1String("Even"))
        SpCheck::check(sp_set_config_parity(m_config, SP_PARITY_EVEN), "sp_set_config_parity");
    applyFlowControl(line.flow);
    qCDebug(vlTrace).noquote() << QStringLiteral("config:") + m_comId + u' ' + traceText(line);
    SpCheck::check(sp_set_config(m_port, m_config), "sp_set_config");
    applyHardwareFlow(line.flow == FlowControl::RtsCts);
}

void ComProcess::applyHardwareFlow(bool on)
{
    // libserialport 0.1.1 keeps RTS/CTS in the termios input flags, where the kernel has no
    // such flag (the bit is glibc's own and never reaches the kernel): the port would run
    // without hardware flow control. The control flag is set here.
    int fd = -1;
    SpCheck::check(sp_get_port_handle(m_port, &fd), "sp_get_port_handle");
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        throw VlError(QStringLiteral("tcgetattr on %1 failed").arg(m_comId), errno);
    if (bool(settings.c_cflag & CRTSCTS) == on)
        return;
    if (on)
        settings.c_cflag |= CRTSCTS;
    else
        settings.c_cflag &= ~tcflag_t(CRTSCTS);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        throw VlError(QStringLiteral("setting RTS/CTS on %1 failed").arg(m_comId), errno);
}

void ComProcess::applyFlowControl(FlowControl flow)
{
    // Without flow control software flow control is off too: on by default for a Linux tty,
    // it would swallow the bytes 0x11 and 0x13 of binary data in both directions. A line
    // that no flow control drives keeps the level last set.
    const bool rtsCts = flow == FlowControl::RtsCts;
    const bool dtrDsr = flow == FlowControl::DtrDsr;
    SpCheck::check(sp_set_config_xon_xoff(m_config, flow == FlowControl::XonXoff
                                                        ? SP_XONXOFF_INOUT
                                                        : SP_XONXOFF_DISABLED),
                   "sp_set_config_xon_xoff");
    SpCheck::check(sp_set_config_cts(m_config, rtsCts ? SP_CTS_FLOW_CONTROL : SP_CTS_IGNORE),
                   "sp_set_config_cts");
    SpCheck::check(sp_set_config_rts(m_config, rtsCts  ? SP_RTS_FLOW_CONTROL
                                               : m_rts ? SP_RTS_ON
                                                       : SP_RTS_OFF),
                   "sp_set_config_rts");
    // The system has no DTR/DSR flow control: DTR is held up here and lowered by the reader
    // while it cannot take more, and the writer waits for DSR.
    SpCheck::check(sp_set_config_dtr(m_config, dtrDsr || m_dtr ? SP_DTR_ON : SP_DTR_OFF),
                   "sp_set_config_dtr");
    SpCheck::check(sp_set_config_dsr(m_config, SP_DSR_IGNORE), "sp_set_config_dsr");
    m_flow = flow;
    if (m_reader)
        m_reader->setDtrFlow(dtrDsr);
    if (m_writer)
        m_writer->setDsrGate(dtrDsr);
}

bool ComProcess::setDtr(bool on)
{
    if (!isConnected() || m_flow == FlowControl::DtrDsr ||
        sp_set_dtr(m_port, on ? SP_DTR_ON : SP_DTR_OFF) != SP_OK)
        return false;
    m_dtr = on;
    return true;
}

bool ComProcess::setRts(bool on)
{
    if (!isConnected() || m_flow == FlowControl::RtsCts ||
        sp_set_rts(m_port, on ? SP_RTS_ON : SP_RTS_OFF) != SP_OK)
        return false;
    m_rts = on;
    return true;
}

bool ComProcess::sendBreak(int ms)
{
    if (!isConnected() || ms <= 0)
        return false;
    if (!m_breaking) {
        if (sp_start_break(m_port) != SP_OK)
            return false;
        m_breaking = true;
    }
    if (!m_breakTimer) {
        m_breakTimer = new QTimer(this);
        m_breakTimer->setSingleShot(true);
        m_breakTimer->setTimerType(Qt::PreciseTimer);
        connect(m_breakTimer, &QTimer::timeout, this, [this] { endBreak(); });
    }
    m_breakTimer->start(ms);
    return true;
}

void ComProcess::endBreak()
{
    if (m_breakTimer)
        m_breakTimer->stop();
    if (m_breaking && m_port)
        sp_end_break(m_port);
    m_breaking = false;
}

std::optional<ComDriver::ModemInputs> ComProcess::modemInputs()
{
    if (!isConnected())
        return std::nullopt;
    sp_signal lines = sp_signal(0);
    SpCheck::check(sp_get_signals(m_port, &lines), "sp_get_signals");
    return ModemInputs{.cts = (lines & SP_SIG_CTS) != 0,
                       .dsr = (lines & SP_SIG_DSR) != 0,
                       .dcd = (lines & SP_SIG_DCD) != 0,
                       .ri = (lines & SP_SIG_RI) != 0};
}

std::optional<ComDriver::LineErrorCounts> ComProcess::readErrorCounts() const
{
    int fd = -1;
    if (!m_port || sp_get_port_handle(m_port, &fd) != SP_OK || fd < 0)
        return std::nullopt;
    serial_icounter_struct counts{};
    // Drivers without counts (and pseudo terminals) refuse the request.
    if (ioctl(fd, TIOCGICOUNT, &counts) != 0)
        return std::nullopt;
    auto count = [](int value) { return quint64(std::max(value, 0)); };
    return LineErrorCounts{.frame = count(counts.frame),
                           .parity = count(counts.parity),
                           .overrun = count(counts.overrun),
                           .bufferOverrun = count(counts.buf_overrun),
                           .brk = count(counts.brk)};
}

std::optional<ComDriver::LineErrorCounts> ComProcess::lineErrors()
{
    // A port whose driver gave no counts at connect is not asked again.
    if (!isConnected() || !m_errorBase)
        return std::nullopt;
    const std::optional<LineErrorCounts> now = readErrorCounts();
    if (!now)
        return std::nullopt;
    auto since = [](quint64 value, quint64 base) { return value > base ? value - base : 0; };
    return LineErrorCounts{.frame = since(now->frame, m_errorBase->frame),
                           .parity = since(now->parity, m_errorBase->parity),
                           .overrun = since(now->overrun, m_errorBase->overrun),
                           .bufferOverrun = since(now->bufferOverrun, m_errorBase->bufferOverrun),
                           .brk = since(now->brk, m_errorBase->brk)};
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
        throw VlError(QStringLiteral("%1 is in use").arg(m_comId), errno);
    ioctl(fd, TIOCEXCL);
}

void ComProcess::doSend(const QByteArray &bytes, WriteDone done)
{
    if (!isConnected() || !m_writer) {
        if (done)
            done(WriteResult{});
        return;
    }
    if (!m_writer->enqueue(bytes, done) && done)
        done(WriteResult{0, VlError(QStringLiteral("send queue of %1 is full").arg(m_comId))});
}

void ComProcess::doDisconnect()
{
    framer().stop();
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

void ComProcess::closePort()
{
    endBreak();
    m_errorBase.reset();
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
    const PortReader::Taken taken = m_reader->take();
    qsizetype from = 0;
    for (const PortReader::Piece &piece : taken.pieces) {
        const QByteArrayView chunk = QByteArrayView(taken.bytes).sliced(from, piece.end - from);
        from = piece.end;
        if (vlTraceData().isDebugEnabled()) {
            QStringList values;
            for (const char c : chunk)
                values.append(QString::number(static_cast<quint8>(c)));
            qCDebug(vlTraceData).noquote() << QStringLiteral("RECV:[%1]").arg(values.join(u", "));
        }
        framer().append(chunk, piece.arrivedAt);
    }
    if (taken.error && m_port)
        portLost(*taken.error);
}

void ComProcess::portLost(const VlError &error)
{
    // What arrived before the failure is still delivered.
    framer().flush();
    ErrorCapture::run(
        [&] { throw VlError(m_comId + QStringLiteral(": ") + error.message(), error.code()); });
    doDisconnect();
    if (onLost)
        ErrorCapture::run([&] { onLost(); });
}

void ComProcess::notifyRead()
{
    QMetaObject::invokeMethod(this, ErrorCapture::guarded([this] {
                                  takeRead();
                                  framer().check();
                              }),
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
