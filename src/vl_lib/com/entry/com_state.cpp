#include "vl_lib/com/entry/com_state.h"

void ComState::doAddRecv(qint64 n)
{
    recvCount += n;
}

void ComState::doAddSend(qint64 n)
{
    sendCount += n;
}

void ComState::doClean()
{
    recvCount = 0;
    sendCount = 0;
}
