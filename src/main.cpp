// Varnaline: start-up in its fixed order, then the window.

#include "ui/my_app.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/quit_signals.h"

int main(int argc, char *argv[])
{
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
