#pragma once

#include "vl_lib/vl_error.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sp_port;

// The background reader of one open port. Its thread only waits for bytes, reads them and
// collects them for the user-interface thread, which takes them with take(). notify runs on
// the reader thread whenever something new is ready to be taken and nothing was before; it
// must only post a call to the user-interface thread.
//
// The reader stops on the first error of the port (for example a removed device) and keeps
// that error for take(). stop() returns within one wait period (kWaitMs).
class PortReader {
public:
    static constexpr int kWaitMs = 100;
    // The reader stops reading while this much is waiting to be taken, so that a slow
    // consumer never makes it hold unbounded memory (the port's own buffer then fills).
    static constexpr qsizetype kMaxPending = 256 * 1024;

    struct Taken {
        QByteArray bytes;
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

private:
    void run(void *events);
    void waitForRoom();
    bool readWaiting(char *chunk, qsizetype chunkSize, bool wokeEarly);
    void publish(const char *data, qsizetype size);
    void fail(VlError error);

    sp_port *m_port;
    std::function<void()> m_notify;
    std::atomic_bool m_stop = false;
    std::atomic_bool m_dtrFlow = false;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_room;
    QByteArray m_pending;
    std::optional<VlError> m_error;
    bool m_notified = false;
};
