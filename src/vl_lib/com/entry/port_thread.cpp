#include "vl_lib/com/entry/port_thread.h"

#include "vl_lib/error_capture.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

PortThread::PortThread(PortWork::Shared shared, PortWork::Reports reports)
    : m_shared(shared), m_reports(std::move(reports))
{
}

PortThread::~PortThread()
{
    quit();
    wait();
}

void PortThread::startWork()
{
    start();
    m_ready.acquire();
}

void PortThread::run()
{
    // Named for profilers and /proc.
    pthread_setname_np(pthread_self(), "vl-port-work");
    {
        PortWork work(m_shared, m_reports);
        m_calls = std::make_unique<CallQueue>(&work);
        m_work.store(&work, std::memory_order_release);
        m_ready.release();
        // Calls posted after the end are not run; the work closes the port as it goes.
        exec();
    }
}

void PortThread::post(std::function<void(PortWork &)> fn)
{
    PortWork *work = m_work.load(std::memory_order_acquire);
    m_calls->post([work, fn = std::move(fn)] { fn(*work); });
}

void PortThread::call(const std::function<void(PortWork &)> &fn)
{
    PortWork *work = m_work.load(std::memory_order_acquire);
    if (QThread::currentThread() == this) {
        fn(*work);
        return;
    }
    // In order with the posted calls; the caller waits on a standard mutex so that what the
    // call did is seen to happen before it goes on.
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    m_calls->post([&] {
        ErrorCapture::run([&] { fn(*work); });
        const std::lock_guard lock(mutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(mutex);
    doneSignal.wait(lock, [&done] { return done; });
}
