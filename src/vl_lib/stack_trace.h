#pragma once

#include <QString>

// Stack traces for the diagnostic log. Every C++ throw in the process records the
// throwing thread's stack, so a handler that catches the exception later can log where
// it came from rather than where it was caught.
class StackTrace {
public:
    StackTrace() = delete;

    // The current thread's stack, one frame a line, innermost first.
    static QString current(int skipFrames = 0);
    // The stack recorded at the most recent throw on this thread; empty when none was.
    static QString ofLastThrow();
};
