/*
 * Writes byte arrays to one port, either at once on the caller's thread or later on a writer
 * thread, and hands each finished write to deliver() in queue order. A job goes from m_queue to
 * the writer thread (m_writing set while it holds it) and then to m_finished. finish() calls
 * notify only when m_notified was clear, and deliver() clears it once the list is empty, so one
 * notification covers a run of finished writes. m_queuedBytes counts only jobs that reached the
 * queue.
 */
#include "vl_lib/com/driver/serial/port_writer.h"

#include "vl_lib/com/driver/serial/sp_check.h"
#include "vl_lib/error_capture.h"

#include <libserialport.h>

#include <algorithm>
#include <chrono>
#include <pthread.h>

PortWriter::PortWriter(sp_port *port, std::function<void()> notify)
    : m_port(port), m_notify(std::move(notify))
{
}

PortWriter::~PortWriter()
{
    stop();
}

void PortWriter::start()
{
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "vl-port-writer");
}

PortWriter::Outcome PortWriter::enqueue(QByteArray bytes, Done done)
{
    const std::lock_guard lock(m_mutex);
    // Only a non-empty queue refuses: a single 20 MiB write into an empty queue is still taken.
    if (!m_queue.empty() && m_queuedBytes + bytes.size() > kMaxQueued)
        return Outcome::Refused;
    Job job{std::move(bytes), std::move(done), {}};
    // With nothing queued or being written, what the port takes at once goes out from here:
    // a short reply then costs the writer thread no wake-up. Its completion is still
    // delivered later, in order with every other.
    if (m_queue.empty() && !m_writing && !m_dsrGate && !m_stop && writeNow(job)) {
        m_finished.push_back(std::move(job));
        return Outcome::Finished;
    }
    // A job that writeNow wrote in part keeps result.written, e.g. 6 of 10 bytes, and write()
    // resumes from there; its whole size still counts here.
    m_queuedBytes += job.bytes.size();
    m_queue.push_back(std::move(job));
    // Only the writer thread waits on m_wake.
    m_wake.notify_one();
    return Outcome::Queued;
}

bool PortWriter::writeNow(Job &job)
{
    const int n = sp_nonblocking_write(m_port, job.bytes.constData(),
                                       static_cast<size_t>(job.bytes.size()));
    if (n < 0) {
        // A failed call ends the write, so the job is finished with its error rather than queued.
        job.result.error = SpCheck::error(n, "sp_nonblocking_write");
        return true;
    }
    job.result.written = n;
    // A short count, 0 included, means the rest is left for the writer thread.
    return n == job.bytes.size();
}

void PortWriter::finish(Job job, std::unique_lock<std::mutex> &lock)
{
    m_finished.push_back(std::move(job));
    // Only the first job finished since deliver() last emptied the list calls notify.
    const bool first = !std::exchange(m_notified, true);
    // notify runs without the mutex held.
    lock.unlock();
    if (first)
        m_notify();
}

void PortWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting m_stop under the mutex keeps run() from missing it between testing its wait
        // condition and sleeping.
        m_stop = true;
        m_wake.notify_all();
    }
    // Before start(), or on a second stop(), there is no thread to join.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    // After the join nothing takes from the queue: each job left is delivered with its
    // result.written as it stands.
    while (!m_queue.empty()) {
        m_finished.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    m_queuedBytes = 0;
}

void PortWriter::deliver()
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_finished.empty()) {
                // Cleared under the lock only once the list is empty, so a job finished after this
                // notifies anew.
                m_notified = false;
                return;
            }
            job = std::move(m_finished.front());
            m_finished.pop_front();
        }
        // The callback runs outside the lock, so it may enqueue again; a job without one is passed
        // over.
        if (job.done)
            ErrorCapture::run([&] { job.done(job.result); });
    }
}

void PortWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // A stop wins over queued jobs, which stop() then moves to m_finished.
            if (m_stop)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // While this is set, enqueue() writes nothing directly, so bytes cannot overtake this
            // job.
            m_writing = true;
        }
        write(job);
        std::unique_lock lock(m_mutex);
        m_writing = false;
        // The whole size is subtracted, matching what enqueue() added, however much went out.
        m_queuedBytes -= job.bytes.size();
        finish(std::move(job), lock);
    }
}

void PortWriter::write(Job &job)
{
    // m_dsrGate is read once per job, so a change applies from the next job on.
    if (m_dsrGate) {
        writeGated(job);
        return;
    }
    // A write begun on the caller's thread goes on where it stopped.
    const char *data = job.bytes.constData() + job.result.written;
    qsizetype left = job.bytes.size() - job.result.written;
    while (left > 0 && !m_stop) {
        // Each call waits at most kSliceMs and may return fewer bytes, even 0, so m_stop is looked
        // at again at least that often.
        const int n = sp_blocking_write(m_port, data, static_cast<size_t>(left), kSliceMs);
        if (n < 0) {
            job.result.error = SpCheck::error(n, "sp_blocking_write");
            return;
        }
        data += n;
        left -= n;
        job.result.written += n;
    }
}

// False when the write must end: the writer stops or the port failed.
bool PortWriter::waitForDsr(Job &job)
{
    while (!m_stop) {
        sp_signal lines = sp_signal(0);
        // A failed read of the lines ends the job with that error.
        const int got = sp_get_signals(m_port, &lines);
        if (got < 0) {
            job.result.error = SpCheck::error(got, "sp_get_signals");
            return false;
        }
        if (lines & SP_SIG_DSR)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kGatePollMs));
    }
    return false;
}

void PortWriter::writeGated(Job &job)
{
    const char *data = job.bytes.constData() + job.result.written;
    qsizetype left = job.bytes.size() - job.result.written;
    while (left > 0 && waitForDsr(job)) {
        // E.g. 200 bytes left go out as 64, 64, 64 and 8.
        const auto chunk = static_cast<size_t>(std::min(left, kGatedChunk));
        const int n = sp_blocking_write(m_port, data, chunk, kSliceMs);
        if (n < 0) {
            job.result.error = SpCheck::error(n, "sp_blocking_write");
            return;
        }
        data += n;
        left -= n;
        job.result.written += n;
        // Sent before DSR is looked at again, so that a device that drops DSR gets at most
        // one more chunk.
        while (!m_stop && sp_output_waiting(m_port) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
