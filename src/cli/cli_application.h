#pragma once

#include <QCoreApplication>

// The application object of the command-line modes: no window, no display. Exceptions that
// escape an event handler (timers, posted tasks, port completions) go to the global error
// handler ("MDATA"), as in the window.
class CliApplication : public QCoreApplication {
    Q_OBJECT
public:
    CliApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
