#pragma once

#include <QtGlobal>

// A TCP port on 127.0.0.1 that never answers a connect: it listens with no room in its accept
// queue, which one connection that is never accepted fills, so the kernel drops the SYNs of
// any further connect. A host that does not answer, without leaving the machine.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    // 0 when it could not be set up.
    quint16 port = 0;

private:
    int m_listener = -1;
    int m_filler = -1;
};
