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

    void doAddRecv(qint64 n);
    void doAddSend(qint64 n);
    // Clears both counts; the shown flag stays.
    void doClean();
};
