#pragma once

// Waits measured in the periods of the timer under test.
class TestTimers {
public:
    TestTimers() = delete;

    // Runs the event loop until a timer of periodMs has fired `periods` times: a timer of
    // the same period that should have stopped would have fired meanwhile. False when the
    // ticks do not come.
    static bool waitPeriods(int periodMs, int periods = 2);
};
