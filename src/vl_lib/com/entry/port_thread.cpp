#include "vl_lib/com/entry/port_thread.h"

#include "vl_lib/error_capture.h"

#include <pthread.h>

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
        m_work = &work;
        m_ready.release();
        // Calls posted after the end are not run; the work closes the port as it goes.
        exec();
    }
}

void PortThread::post(std::function<void(PortWork &)> fn)
{
    QMetaObject::invokeMethod(
        m_work, [work = m_work, fn = std::move(fn)] { ErrorCapture::run([&] { fn(*work); }); },
        Qt::QueuedConnection);
}

void PortThread::call(const std::function<void(PortWork &)> &fn)
{
    if (QThread::currentThread() == this) {
        fn(*m_work);
        return;
    }
    QMetaObject::invokeMethod(
        m_work, [work = m_work, &fn] { ErrorCapture::run([&] { fn(*work); }); },
        Qt::BlockingQueuedConnection);
}
