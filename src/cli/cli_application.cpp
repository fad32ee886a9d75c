/*
 * Catches any exception escaping event delivery, hands it to ErrorCapture::reportGlobal, and
 * reports the event as unhandled.
 */
#include "cli/cli_application.h"

#include "vl_lib/error_capture.h"

CliApplication::CliApplication(int &argc, char **argv) : QCoreApplication(argc, argv) {}

bool CliApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (...) {
        ErrorCapture::reportGlobal(std::current_exception());
        return false;
    }
}
