#pragma once

#include "vl_lib/com/port_writer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sp_port;
struct sp_port_config;
class PortReader;
class QTimer;

// The driver of one port entry's serial port, on libserialport.
//
// While the port is open, a reader thread collects incoming bytes and a writer thread writes
// outgoing ones; everything else, including the frame buffer and the callbacks, lives on the
// user-interface thread. A framing timer with the gap time as its period hands the buffered
// bytes to onFrame once the buffer has kept the same non-zero length for one full period; a
// buffer that reaches maxFrame bytes is handed over at once, so that a stream without pauses
// still arrives.
class ComProcess : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxFrame = 8192;

    explicit ComProcess(const QString &comId, QObject *parent = nullptr);
    ~ComProcess() override;

    QString comId;
    // Each completed frame, never empty.
    std::function<void(const QByteArray &)> onFrame;
    // The port failed while open (a removed device): the driver has already logged the
    // error and closed itself.
    std::function<void()> onLost;

    // Ignored while a port is held: the open port keeps its name.
    void setComId(const QString &name);
    bool isConnected() const;
    // Opens and configures the port, then starts reading, writing and framing. False when
    // a port is already held or the port cannot be opened or configured.
    bool doConnect(int baudrate, int databits, int gapTime, const QString &parity, int stopbits);
    // Applies the given line settings to the open port; nothing when no port is held.
    // Throws VlError when the port refuses them.
    void doConfig(std::optional<int> baud, std::optional<int> db = {}, std::optional<int> sb = {},
                  const std::optional<QString> &p = {});
    void startReadPackTimer(int gapTime);
    // Queues bytes for writing. done runs on this thread when they are written (with the
    // count), when the write failed (with the error, nothing counted), or at once with 0
    // when no port is open. Callbacks run in the order of the calls.
    void doSend(const QByteArray &bytes, PortWriter::Done done);
    // Stops the reader and the writer, closes the port and stops framing. Unfinished
    // writes complete with what was written of them. Bytes in the buffer are not delivered.
    void doDisconnect();

    // The port names the system offers, in the library's order. Throws VlError.
    static QStringList availablePorts();

    // One tick of the framing timer; public so tests can drive framing step by step.
    void tick();
    const QByteArray &buffer() const { return m_buffer; }

private:
    void claimExclusive();
    void closePort();
    void takeRead();
    void appendChunk(const QByteArray &chunk);
    void deliverFrame(qsizetype n);
    void portLost(const VlError &error);
    void notifyRead();
    void notifyWritten();

    sp_port *m_port = nullptr;
    sp_port_config *m_config = nullptr;
    std::unique_ptr<PortReader> m_reader;
    std::unique_ptr<PortWriter> m_writer;
    QTimer *m_readPackTimer = nullptr;
    QByteArray m_buffer;
    qsizetype m_lastSeen = 0;
};
