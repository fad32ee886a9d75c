#include "vl_lib/com/port_writer.h"

#include "vl_lib/com/sp_check.h"
#include "vl_lib/error_capture.h"

#include <libserialport.h>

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

bool PortWriter::enqueue(QByteArray bytes, Done done)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue.empty() && m_queuedBytes + bytes.size() > kMaxQueued)
        return false;
    m_queuedBytes += bytes.size();
    m_queue.push_back(Job{std::move(bytes), std::move(done), {}});
    m_wake.notify_one();
    return true;
}

void PortWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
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
                m_notified = false;
                return;
            }
            job = std::move(m_finished.front());
            m_finished.pop_front();
        }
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
            if (m_stop)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        write(job);
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            m_queuedBytes -= job.bytes.size();
            m_finished.push_back(std::move(job));
            first = !std::exchange(m_notified, true);
        }
        if (first)
            m_notify();
    }
}

void PortWriter::write(Job &job)
{
    const char *data = job.bytes.constData();
    qsizetype left = job.bytes.size();
    while (left > 0 && !m_stop) {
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
