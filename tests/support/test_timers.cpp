#include "support/test_timers.h"

#include <QSignalSpy>
#include <QTimer>

bool TestTimers::waitPeriods(int periodMs, int periods)
{
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(periodMs);
    QSignalSpy ticks(&probe, &QTimer::timeout);
    probe.start();
    while (ticks.size() < periods) {
        if (!ticks.wait(10 * periodMs + 1000))
            return false;
    }
    return true;
}
