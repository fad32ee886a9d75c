// Varnaline: start-up in its fixed order, then the window.

#include "ui/my_app.h"
#include "ui/vl_application.h"
#include "vl_lib/com/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"

int main(int argc, char *argv[])
{
    VlApplication app(argc, argv);

    // Each step is guarded: a step that fails is logged with "MDATA" and the
    // remaining steps still run with their defaults.
    ErrorCapture::run([] { MLog::instance().doInit(); });
    ErrorCapture::run([] { MConfig::instance().doInit(); });
    // The auto-reply lists come before the port list: a port entry resolves its list by
    // name while it is read.
    ErrorCapture::run([] { AutoReplyManager::instance().doLoad(); });
    ErrorCapture::run([] { ComManager::instance().doLoad(); });
    ErrorCapture::run([] { ComManager::instance().startTimer(); });
    ErrorCapture::run([] { QuickCmdManager::instance().doLoad(); });

    MyApp window;
    window.showAndFocus();
    return app.exec();
}
