// Varnaline: start-up in its fixed order, then the window.

#include "ui/my_app.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"

int main(int argc, char *argv[])
{
    VlApplication app(argc, argv);
    // Made in start-up order; freed in reverse after the window is gone.
    Managers managers;
    VlApplication::runStartup();

    MyApp window;
    window.showAndFocus();
    return app.exec();
}
