/*
 * post() appends under the mutex and queues a drain on the target's thread only when none is
 * pending; drain() swaps the whole deque out and clears m_woken, so calls run unlocked and in
 * order.
 */
#include "vl_lib/com/entry/call_queue.h"

#include "vl_lib/error_capture.h"

void CallQueue::post(std::function<void()> fn)
{
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(fn));
        if (m_woken)
            return;
        m_woken = true;
    }
    QMetaObject::invokeMethod(
        m_target, [this] { drain(); }, Qt::QueuedConnection);
}

void CallQueue::drain()
{
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
        m_woken = false;
    }
    for (std::function<void()> &call : calls)
        ErrorCapture::run(call);
}
