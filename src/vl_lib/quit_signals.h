#pragma once

// Ends the application through its event loop when the process gets SIGTERM or SIGINT, as
// the title bar's quit does: the loop returns with 128 + the signal's number, and
// everything connected to QCoreApplication::aboutToQuit (the receive files writing what
// waits in memory) runs first. The signal handler itself only writes the signal's number
// into a pipe that the event loop watches; a second signal while the first is on its way
// (a loop that does not answer, or the quit itself hanging) ends the process at once.
class QuitSignals {
public:
    QuitSignals() = delete;

    // Installs the handlers; call once, after the application object exists. False when the
    // pipe or a handler cannot be set up (the signals then keep their default action).
    static bool install();
};
