#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

// Bytes written a few at a time at a set pace (a paste into a device shell, whose input
// buffer a whole paste at once would overrun), on the thread that owns it. Can be stopped;
// a new start replaces what is left of the last one.
class PacedSend : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(const QByteArray &bytes)>;

    explicit PacedSend(Write write, QObject *parent = nullptr);

    static constexpr int kDefaultMsPerByte = 2;

    // Writes bytes msPerByte milliseconds apart (0: all at once).
    void start(const QByteArray &bytes, int msPerByte);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    qsizetype sent() const { return m_at; }
    qsizetype total() const { return m_bytes.size(); }

signals:
    // After each write while running, and once more when done or stopped.
    void progress(qsizetype sent, qsizetype total);
    void finished(bool stopped);

private:
    void tick();

    Write m_write;
    QTimer m_timer;
    QByteArray m_bytes;
    qsizetype m_at = 0;
    int m_msPerByte = kDefaultMsPerByte;
};
