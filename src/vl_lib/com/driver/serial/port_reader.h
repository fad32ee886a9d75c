#pragma once

#include "vl_lib/vl_error.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sp_port;

// The background reader of one open port. Its thread only waits for bytes, reads them and
// collects them, each read with the time it got it, for the user-interface thread, which
// takes them with take(). With a gap set (setGap) it also times the frame gaps with its
// waits: once no byte has come for the gap after the last one it read, it tells that
// thread. notify runs on the reader thread when a gap has passed,
// when the bytes waiting reach the hold limit (setHoldLimit), when many reads wait or when a
// read error ends reading, and no notification is outstanding since the last take; it must
// only post a call to the user-interface thread. So a steady trickle wakes that thread once
// per frame, not once per chunk.
//
// A steady trickle of small chunks (a USB adapter hands bytes on every millisecond) would
// wake the reader per chunk. While bytes trickle in (the last read was smaller than
// kSmallRead and came within kMaxSpacing + kStreamingPause of the one before; a terminal's
// own buffer holds 4 KiB, and a flood fills it), the reader lets a sixteenth of the gap
// pass between reads, at most kMaxSpacing: bytes of a stream are then stamped up to that
// much after they came, so the frame after a stream ends up to that much later, and a pause
// right after a stream counts up to that much shorter. A first byte after a quiet spell is
// read and stamped at once (the auto-reply round trip is not delayed).
//
// The reader stops on the first error of the port (for example a removed device) and keeps
// that error for take(). Between frames it waits without a time limit: stop() and a new gap
// wake it through an event descriptor of its own.
class PortReader {
public:
    static constexpr std::chrono::milliseconds kMaxSpacing{4};
    static constexpr std::chrono::milliseconds kStreamingPause{2};
    static constexpr qsizetype kSmallRead = 1024;
    // The reader stops reading while this much is waiting to be taken, so that a slow
    // consumer never makes it hold unbounded memory (the port's own buffer then fills).
    static constexpr qsizetype kMaxPending = 256 * 1024;
    // Reads that may wait before the user-interface thread is woken whatever their size.
    static constexpr std::size_t kMaxPieces = 4096;

    using Clock = std::chrono::steady_clock;
    // One read: its bytes end at `end` in Taken::bytes; the reader got them at arrivedAt.
    struct Piece {
        qsizetype end = 0;
        Clock::time_point arrivedAt;
    };
    struct Taken {
        QByteArray bytes;
        std::vector<Piece> pieces;
        std::optional<VlError> error;
    };

    PortReader(sp_port *port, std::function<void()> notify);
    ~PortReader();
    PortReader(const PortReader &) = delete;
    PortReader &operator=(const PortReader &) = delete;

    // Starts the thread. Throws VlError when the port cannot be waited on.
    void start();
    // Asks the thread to end and joins it. Idempotent.
    void stop();
    // DTR/DSR flow control on the receiving side: while the reader has to stop reading (too
    // much waits to be taken), it lowers DTR so that the device pauses, and raises it again
    // when it reads on.
    void setDtrFlow(bool on) { m_dtrFlow = on; }
    // Everything read since the last call, and the error that ended reading, if any.
    Taken take();
    // Waiting bytes wake the user-interface thread once there are at least this many
    // (1 at first: every first byte does).
    void setHoldLimit(qsizetype bytes);
    // The frame gap to time (0: none).
    void setGap(std::chrono::milliseconds gap);

private:
    void run(int fd);
    void waitForRoom();
    int waitMs(Clock::time_point now);
    void reportGap(Clock::time_point now);
    bool readWaiting(char *chunk, qsizetype chunkSize, short revents);
    void publish(const char *data, qsizetype size);
    void fail(VlError error);
    void wake();

    sp_port *m_port;
    std::function<void()> m_notify;
    std::atomic_bool m_stop = false;
    std::atomic_bool m_dtrFlow = false;
    std::thread m_thread;
    // Written to wake the thread's wait (stop, a new gap).
    int m_wakeFd = -1;

    std::mutex m_mutex;
    std::condition_variable m_room;
    QByteArray m_pending;
    std::vector<Piece> m_pieces;
    std::optional<VlError> m_error;
    qsizetype m_holdLimit = 1;
    std::chrono::milliseconds m_gap{0};
    // The last read, and whether bytes were read since the last gap was reported.
    Clock::time_point m_lastRead;
    bool m_gapOpen = false;
    // The last read was small and came soon after the one before.
    bool m_streaming = false;
    bool m_notified = false;
};
