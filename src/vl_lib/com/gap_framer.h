#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

// Gap-time framing of received bytes, shared by every kind of port driver: the driver
// appends each received chunk, and a periodic timer with the gap time as its period hands
// the buffered bytes on as one frame at the first tick at which the buffer has the same
// non-zero length as at the tick before (one to two periods after the last byte). A buffer
// that reaches kMaxFrame bytes while framing runs is handed on at once, so that a stream
// without pauses still arrives.
//
// Everything runs on the thread that owns the framer.
class GapFramer {
public:
    static constexpr qsizetype kMaxFrame = 8192;

    GapFramer();
    ~GapFramer();
    GapFramer(const GapFramer &) = delete;
    GapFramer &operator=(const GapFramer &) = delete;

    // Each frame, never empty. An exception it throws is logged ("MDATA").
    std::function<void(const QByteArray &)> onFrame;

    // Empties the buffer and starts ticking every gapTime ms (at least every 1 ms: a
    // period of 0 would make the timer a busy loop).
    void start(int gapTime);
    // Stops ticking. What is buffered stays until the next start and is never delivered.
    void stop();
    bool isRunning() const;

    // Appends a received chunk.
    void append(const QByteArray &chunk);
    // Hands on everything buffered as one frame (for a link that failed).
    void flush();

    // One tick of the timer; public so that tests can drive framing step by step (with a
    // gap too long for the timer ever to fire).
    void tick();
    const QByteArray &buffer() const { return m_buffer; }
    // When the last chunk was appended: steady-clock nanoseconds (0 before any).
    std::int64_t lastByteAt() const { return m_lastByteAt; }

private:
    void deliver(qsizetype n);

    // Made at the first start: most entries of a port list are never opened.
    std::unique_ptr<QTimer> m_timer;
    QByteArray m_buffer;
    qsizetype m_lastSeen = 0;
    std::int64_t m_lastByteAt = 0;
};
