#pragma once

#include <QtGlobal>

#include <atomic>

// Traffic counters of one port entry, and whether the entry is shown as a terminal tab. The
// counts are added to by the port's thread and read by the window's.
class ComState {
public:
    bool shown = false;
    std::atomic<qint64> recvCount = 0;
    std::atomic<qint64> sendCount = 0;
    // Received frames whose check did not match the entry's receive check.
    std::atomic<qint64> recvBadCount = 0;

    void doAddRecv(qint64 n);
    void doAddSend(qint64 n);
    void doAddRecvBad() { recvBadCount.fetch_add(1, std::memory_order_relaxed); }
    // Clears the counts; the shown flag stays.
    void doClean();
};
