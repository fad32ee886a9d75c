#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Calls handed from any thread to run, in order, on the thread of a target object. The calls
// pass through a standard mutex (so race checkers see each hand-over), and one queued Qt call
// at a time wakes the target's event loop to run what has gathered.
class CallQueue {
public:
    explicit CallQueue(QObject *target) : m_target(target) {}

    void post(std::function<void()> fn);
    // Runs what has gathered; what the calls post meanwhile runs at the next wake.
    void drain();

private:
    QObject *m_target;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
    bool m_woken = false;
};
