#pragma once

#include <QtGlobal>

// Traffic counters of one port entry, and whether the entry is shown as a terminal tab.
class ComState {
public:
    bool shown = false;
    qint64 recvCount = 0;
    qint64 sendCount = 0;

    void doAddRecv(qint64 n);
    void doAddSend(qint64 n);
    // Clears both counts; the shown flag stays.
    void doClean();
};
