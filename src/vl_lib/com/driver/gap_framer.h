#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// Gap-time framing of received bytes, shared by every kind of port driver. The driver
// appends each received chunk with the time it arrived; a frame ends when no byte has
// arrived for the gap time since its last byte. The frames follow from the arrival times
// alone: a pause of at least the gap between two chunks ends a frame and a shorter one does
// not, however late this thread gets to look. A frame is handed on one gap after its last
// byte by a single-shot timer that runs only while bytes wait: armed when a frame begins,
// and re-armed when it fires to one gap after the newest byte. A buffer that reaches
// kMaxFrame bytes is handed on at once, so that a stream without pauses still arrives. A
// gap of 0 or less counts as 1 ms.
//
// A driver whose reader thread keeps bytes until this thread takes them gives the framer two
// hooks: onPull hands over what the reader holds (it runs before the framer decides that a
// gap has passed), and onHoldLimit tells how many bytes the reader may keep before it has to
// wake this thread: 1 while no frame has begun (the first byte arms the timer), otherwise
// what the frame bound leaves. Such a reader wakes this thread about once per frame instead
// of once per chunk. A reader that also times the gaps with its own waits lets the framer
// do without its timer (setOwnTimer(false)): it wakes this thread once the gap after the
// last byte it read has passed, and the driver then calls check(); the first byte of a frame
// can then wait in the reader too.
//
// Everything runs on the thread that owns the framer.
class GapFramer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr qsizetype kMaxFrame = 8192;
    // When a run of a frame's bytes arrived: the bytes before `end` (and after the previous
    // stamp's end) came at `at`.
    struct Stamp {
        qsizetype end = 0;
        Clock::time_point at;
    };
    using Stamps = std::vector<Stamp>;

    GapFramer();
    ~GapFramer();
    GapFramer(const GapFramer &) = delete;
    GapFramer &operator=(const GapFramer &) = delete;

    // Each frame, never empty. An exception it throws is logged ("MDATA").
    std::function<void(const QByteArray &)> onFrame;
    // Optional: appends what the driver's reader holds and has not handed over yet.
    std::function<void()> onPull;
    // Optional: the bytes the driver's reader may hold back, whenever that may have changed.
    std::function<void(qsizetype)> onHoldLimit;
    // The clock that decides whether a gap has passed; tests put a controllable one here.
    std::function<Clock::time_point()> clock = &Clock::now;

    // Empties the buffer and starts framing with a gap of gapTime ms.
    void start(int gapTime);
    // Stops framing. What is buffered stays until the next start and is never delivered.
    void stop();
    bool isRunning() const { return m_running; }
    std::chrono::milliseconds gap() const { return m_gap; }
    // Whether the framer's own timer looks for the end of each frame (the default).
    void setOwnTimer(bool on);

    // Appends a received chunk that arrived at arrivedAt (on the framer's clock). A pause of
    // at least the gap since the last buffered byte first hands the buffer on as a frame.
    void append(QByteArrayView chunk, Clock::time_point arrivedAt);
    // Appends a chunk that arrived just now.
    void append(QByteArrayView chunk) { append(chunk, clock()); }
    // Takes in what the reader holds, then hands on everything buffered as one frame (for a
    // link that failed, or a program that ends).
    void flush();

    // What the timer runs: takes in what the reader holds, then hands the buffer on as a frame
    // when the gap since its last byte has passed, or waits on until it will have. Public so
    // that tests can drive framing with their own clock.
    void check();

    const QByteArray &buffer() const { return m_buffer; }
    // While onFrame runs: when the bytes of the frame it was handed arrived, in order, the
    // last stamp ending at the frame's end.
    const Stamps &frameStamps() const { return m_frameStamps; }
    // When the buffered bytes become a frame unless more arrive; none while the buffer is
    // empty.
    std::optional<Clock::time_point> due() const;
    // See onHoldLimit.
    qsizetype holdLimit() const;
    // The timer is armed.
    bool isWaiting() const;
    // When the newest byte arrived (kept after its frame was handed on): steady-clock
    // nanoseconds, 0 before any.
    std::int64_t lastByteAt() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(m_last.time_since_epoch())
            .count();
    }

private:
    void deliver(qsizetype n);
    void arm();
    void reportHoldLimit();

    // Made when first armed: most entries of a port list are never opened.
    std::unique_ptr<QTimer> m_timer;
    QByteArray m_buffer;
    // The arrival of each run of buffered bytes, in step with m_buffer.
    Stamps m_stamps;
    Stamps m_frameStamps;
    // Arrival of the newest buffered byte.
    Clock::time_point m_last{};
    std::chrono::milliseconds m_gap{1};
    bool m_running = false;
    bool m_ownTimer = true;
};
