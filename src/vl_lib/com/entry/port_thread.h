#pragma once

#include "vl_lib/com/entry/call_queue.h"
#include "vl_lib/com/entry/port_work.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// The thread of one port entry's work: it makes the PortWork when it starts, runs its event
// loop, and ends it (closing the port and writing out the recordings) when it is destroyed.
class PortThread : public QThread {
    Q_OBJECT
public:
    PortThread(PortWork::Shared shared, PortWork::Reports reports);
    // Ends the event loop and waits until the work is closed.
    ~PortThread() override;

    // Starts the thread and returns once its work exists.
    void startWork();

    // Posts fn to the work, in order with every other call.
    void post(std::function<void(PortWork &)> fn);
    // Runs fn on the work's thread and waits for it; on that thread itself, at once.
    void call(const std::function<void(PortWork &)> &fn);
    // The work, for the few of its members that any thread may use (ruleStats()).
    const PortWork &work() const { return *m_work.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    PortWork::Shared m_shared;
    PortWork::Reports m_reports;
    // Set on the port's thread before startWork() returns (an atomic, so that the hand-over
    // is visible to race checkers, which do not see the semaphore's ordering).
    std::atomic<PortWork *> m_work = nullptr;
    // Made with the work; outlives it, so that a late post finds it.
    std::unique_ptr<CallQueue> m_calls;
    QSemaphore m_ready;
};
