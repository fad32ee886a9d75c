// Varnaline: start-up in its fixed order, then the window; with command-line options, one of
// the modes without a window.

#include "cli/command_line.h"
#include "ui/my_app.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/quit_signals.h"

int main(int argc, char *argv[])
{
    // Decided before any window application exists: these modes need no display.
    if (argc > 1)
        return CommandLine::run(argc, argv);

    VlApplication app(argc, argv);
    // Made in start-up order; freed in reverse after the window is gone.
    Managers managers;
    // SIGTERM and SIGINT end the program as its quit button does, writing every recording.
    QuitSignals::install();
    VlApplication::runStartup();

    MyApp window;
    window.showAndFocus();
    return app.exec();
}
