#pragma once

#include "vl_lib/com/driver/com_driver.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

struct sp_port;
struct sp_port_config;
class PortReader;
class PortWriter;
class QTimer;

// The serial-port driver of a port entry, on libserialport.
//
// While the port is open, a reader thread collects incoming bytes and a writer thread writes
// outgoing ones; everything else, including the framer and the callbacks, lives on the
// user-interface thread.
class ComProcess : public QObject, public ComDriver {
    Q_OBJECT
public:
    explicit ComProcess(const QString &comId, QObject *parent = nullptr);
    ~ComProcess() override;

    QString comId() const override { return m_comId; }
    void setComId(const QString &name) override;
    bool isConnected() const override;
    ConnectResult doConnect(const LineSettings &line, int gapTime) override;
    // Applies the frame, the flow control and the DTR and RTS levels of the moment (at
    // connect the levels of the settings; later the ones setDtr and setRts left). Every
    // other setting stays as the port has it. DTR/DSR flow control is the driver's own (the
    // system has none): DTR stays raised while the reader can take bytes and sending waits
    // while DSR is low.
    void doConfig(const LineSettings &line) override;
    void doSend(const QByteArray &bytes, WriteDone done) override;
    // Also stops the reader and the writer threads.
    void doDisconnect() override;

    bool canControlLines() const override { return isConnected(); }
    // False for a line the flow control drives (RTS with RTS/CTS, DTR with DTR/DSR).
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    // A break held ms milliseconds by a timer; a second call while one is held extends it.
    bool sendBreak(int ms) override;
    std::optional<ModemInputs> modemInputs() override;
    // The kernel's counts (TIOCGICOUNT) less those at connect; nothing where the port's
    // driver gave none at connect.
    std::optional<LineErrorCounts> lineErrors() override;
    // Taken at each connect from what the system tells of the port.
    std::optional<DeviceIdentity> deviceIdentity() const override { return m_device; }
    bool isBreaking() const { return m_breaking; }

    // The port names the system offers, in the library's order. Throws VlError.
    static QStringList availablePorts();

private:
    void claimExclusive();
    void closePort();
    void applyFlowControl(FlowControl flow);
    void applyHardwareFlow(bool on);
    void endBreak();
    std::optional<LineErrorCounts> readErrorCounts() const;
    void takeRead();
    void portLost(const VlError &error);
    void notifyRead();
    void notifyWritten();

    QString m_comId;
    sp_port *m_port = nullptr;
    sp_port_config *m_config = nullptr;
    std::unique_ptr<PortReader> m_reader;
    std::unique_ptr<PortWriter> m_writer;
    FlowControl m_flow = FlowControl::None;
    bool m_dtr = true;
    bool m_rts = true;
    QTimer *m_breakTimer = nullptr;
    bool m_breaking = false;
    std::optional<LineErrorCounts> m_errorBase;
    std::optional<DeviceIdentity> m_device;
};
