#pragma once

#include "vl_lib/com/com_driver.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

struct sp_port;
struct sp_port_config;
class PortReader;
class PortWriter;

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
    bool doConnect(const LineSettings &line, int gapTime) override;
    // Flow control and every other setting stay as the port has them, except software
    // flow control, which is switched off.
    void doConfig(const LineSettings &line) override;
    void doSend(const QByteArray &bytes, WriteDone done) override;
    // Also stops the reader and the writer threads.
    void doDisconnect() override;

    // The port names the system offers, in the library's order. Throws VlError.
    static QStringList availablePorts();

private:
    void claimExclusive();
    void closePort();
    void takeRead();
    void portLost(const VlError &error);
    void notifyRead();
    void notifyWritten();

    QString m_comId;
    sp_port *m_port = nullptr;
    sp_port_config *m_config = nullptr;
    std::unique_ptr<PortReader> m_reader;
    std::unique_ptr<PortWriter> m_writer;
};
