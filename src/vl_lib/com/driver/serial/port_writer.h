#pragma once

#include "vl_lib/com/driver/com_driver.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sp_port;

// The writer of one open port: writes handed-in byte arrays one after the other on its own
// thread, so that a slow line never holds the thread that sends. A write that finds the
// writer idle goes out at once as far as the port takes it without waiting; only the rest
// goes to the thread. Each write's callback
// runs on the user-interface thread from deliver(), in the order the writes were queued.
// notify runs on the writer thread when a finished write is ready for deliver() and none
// was before; it must only post a call to the user-interface thread.
class PortWriter {
public:
    // A write in progress gives the writer a chance to stop at least this often.
    static constexpr int kSliceMs = 100;
    // Further writes are refused while this many bytes wait to be written.
    static constexpr qsizetype kMaxQueued = 16 << 20;

    using Result = ComDriver::WriteResult;
    using Done = ComDriver::WriteDone;

    PortWriter(sp_port *port, std::function<void()> notify);
    ~PortWriter();
    PortWriter(const PortWriter &) = delete;
    PortWriter &operator=(const PortWriter &) = delete;

    void start();
    enum class Outcome {
        Refused, // the queue is full: nothing queued
        Queued, // the writer thread writes it; notify tells when it finished
        Finished, // written (or failed) at once: its completion waits for deliver(), which
                  // the caller sees to (notify is not called for it)
    };
    Outcome enqueue(QByteArray bytes, Done done);
    // Ends the write in progress early and joins the thread. Writes that did not finish
    // are delivered with what was written of them (0 for those not begun). Idempotent.
    void stop();
    // Runs the callbacks of finished writes, in order.
    void deliver();
    // DTR/DSR flow control on the sending side: bytes go out only while the device raises
    // DSR, kGatedChunk at a time, each waiting until the port has sent the one before.
    void setDsrGate(bool on) { m_dsrGate = on; }

    static constexpr qsizetype kGatedChunk = 64;
    // How often a held write looks at DSR again.
    static constexpr int kGatePollMs = 10;

private:
    struct Job {
        QByteArray bytes;
        Done done;
        Result result;
    };

    void run();
    // What the port takes at once of a write, on the caller's thread; true when the write
    // is over (all written, or failed).
    bool writeNow(Job &job);
    // Hands a job the writer thread finished to deliver(); notifies when it is the first
    // waiting.
    void finish(Job job, std::unique_lock<std::mutex> &lock);
    void write(Job &job);
    void writeGated(Job &job);
    bool waitForDsr(Job &job);

    sp_port *m_port;
    std::function<void()> m_notify;
    std::atomic_bool m_stop = false;
    std::atomic_bool m_dsrGate = false;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::deque<Job> m_finished;
    qsizetype m_queuedBytes = 0;
    bool m_notified = false;
    // The writer thread holds a job (taken from the queue, not yet finished).
    bool m_writing = false;
};
