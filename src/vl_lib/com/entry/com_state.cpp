/*
 * Adds to and clears the traffic counters; relaxed adds suffice, as each count orders nothing
 * else.
 */
#include "vl_lib/com/entry/com_state.h"

void ComState::doAddRecv(qint64 n)
{
    recvCount.fetch_add(n, std::memory_order_relaxed);
}

void ComState::doAddSend(qint64 n)
{
    sendCount.fetch_add(n, std::memory_order_relaxed);
}

void ComState::doClean()
{
    recvCount = 0;
    sendCount = 0;
    recvBadCount = 0;
}
