#include "vl_lib/com/managers.h"

#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/data_file_saver.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"

#include <QCoreApplication>

Managers::Managers()
{
    MLog::initInstance();
    MEvent::initInstance();
    MConfig &config = MConfig::initInstance();
    AutoReplyManager &autoReplies = AutoReplyManager::initInstance();
    ComManager::initInstance(
        ComServices{[&autoReplies](const QString &name) { return autoReplies.findByName(name); },
                    [&config] { return config.fileJsLog; }});
    QuickCmdManager::initInstance();
}

Managers::~Managers()
{
    // Every save handed in is written before the program ends, and a failure among them
    // still reaches the log's observers and forwarding, which run on this thread.
    DataFileSaver::instance().flush();
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(&MLog::instance(), QEvent::MetaCall);
    QuickCmdManager::freeInstance();
    ComManager::freeInstance();
    AutoReplyManager::freeInstance();
    MConfig::freeInstance();
    MEvent::freeInstance();
    MLog::freeInstance();
}

void Managers::runStartup()
{
    ErrorCapture::run([] { MLog::instance().doInit(); });
    ErrorCapture::run([] { MConfig::instance().doInit(); });
    ErrorCapture::run([] { AutoReplyManager::instance().doLoad(); });
    ErrorCapture::run([] { ComManager::instance().doLoad(); });
    ErrorCapture::run([] { ComManager::instance().startTimer(); });
    ErrorCapture::run([] { QuickCmdManager::instance().doLoad(); });
}
