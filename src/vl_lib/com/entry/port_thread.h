#pragma once

#include "vl_lib/com/entry/port_work.h"

#include <QSemaphore>
#include <QThread>

#include <functional>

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
    const PortWork &work() const { return *m_work; }

protected:
    void run() override;

private:
    PortWork::Shared m_shared;
    PortWork::Reports m_reports;
    PortWork *m_work = nullptr;
    QSemaphore m_ready;
};
