// Varnaline: start-up in its fixed order, then the window.

#include "ui/my_app.h"
#include "ui/vl_application.h"

int main(int argc, char *argv[])
{
    VlApplication app(argc, argv);
    VlApplication::runStartup();

    MyApp window;
    window.showAndFocus();
    return app.exec();
}
