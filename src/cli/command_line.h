#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The program's command line. Without arguments the program opens its window (main does
// that, before anything here runs); with them it runs one of these modes without a window
// and without a display: --help, --version, --list-ports, --headless (the device simulator)
// and --replay (frames through an auto-reply list).
//
// Exit statuses: 0 done; 1 a replay with a script error, or a frames file or list that
// cannot be used, or ports that cannot be listed; 2 a command line that cannot be followed;
// 3 a port that cannot be opened (--headless without --keep-going).
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;

    CommandLine() = delete;

    // Runs the mode the arguments ask for; the program's exit status.
    static int run(int argc, char **argv);

    // The help text of --help.
    static QString helpText();

private:
    static int usageError(const QString &message);
    static int listPorts();
    static int headless(const QStringList &ports, bool keepGoing);
};
