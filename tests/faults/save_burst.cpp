// Test driver for tst_save_kill: saves the four data files through the real managers in a
// tight loop, switching between two contents ("A" and "B") at every round, until it is
// killed. After each round, once the saver has written it, it prints "saving".
//   save_burst <work dir>          the burst
//   save_burst <work dir> A|B      saves that content once and ends, leaving the writing to
//                                  the end of the program (the expected files)

#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/data_file_saver.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

// Puts content A (false) or B (true) into the managers; big enough that a save takes a
// while, so that kills land inside writes too.
void fill(bool b)
{
    const QString tag = b ? QStringLiteral("B") : QStringLiteral("A");
    auto &coms = ComManager::instance().coms;
    coms.clear();
    for (int i = 0; i < 200; ++i) {
        ComOptions settings;
        settings.id = QStringLiteral("%1-%2").arg(tag).arg(i);
        settings.line.baudrate = b ? 9600 : 115200;
        settings.sendStr = QStringLiteral("%1 send text %2 ").arg(tag).arg(i).repeated(8);
        coms.append(std::make_shared<Com>(QStringLiteral("/dev/ttyS%1").arg(i), settings));
    }
    auto &lists = AutoReplyManager::instance().lists;
    lists.clear();
    for (int i = 0; i < 40; ++i) {
        QList<std::shared_ptr<AutoReply>> rules;
        for (int r = 0; r < 10; ++r)
            rules.append(std::make_shared<AutoReply>(AutoReply::Fields{
                .matchType = AutoReply::MatchType::Contains,
                .recvMatch = QStringLiteral("%1 frame %2").arg(tag).arg(r),
                .sendStr = QStringLiteral("%1 answer %2").arg(tag).arg(r).repeated(4)}));
        lists.append(
            std::make_shared<AutoReplyList>(QStringLiteral("%1 list %2").arg(tag).arg(i), rules));
    }
    auto &cmds = QuickCmdManager::instance().cmds;
    cmds.clear();
    for (int i = 0; i < 100; ++i)
        cmds.append(std::make_shared<QuickCmd>(true, QStringLiteral("%1 cmd %2").arg(tag).arg(i),
                                               QStringLiteral("%1 AT+%2").arg(tag).arg(i)));
    MConfig &config = MConfig::instance();
    config.fileLog = QStringLiteral("/var/log/%1/S_%S.log").arg(tag);
    config.fileJsLog = QStringLiteral("/var/log/%1/jsLog_%S.log").arg(tag);
}

void saveAll()
{
    ComManager::instance().doSave();
    AutoReplyManager::instance().doSave();
    QuickCmdManager::instance().doSave();
    MConfig::instance().doSave();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Managers managers;
    const QStringList args = app.arguments();
    if (args.size() < 2 || !QDir(args.at(1)).mkpath(QStringLiteral("mdata"))) {
        std::fprintf(stderr, "usage: save_burst <work dir> [A|B]\n");
        return 2;
    }
    MConfig::instance().workPath = args.at(1);
    if (args.size() > 2) {
        fill(args.at(2) == QLatin1String("B"));
        saveAll();
        return 0;
    }
    for (unsigned round = 0;; ++round) {
        fill(round % 2 == 1);
        saveAll();
        DataFileSaver::instance().flush();
        std::printf("saving\n");
        std::fflush(stdout);
    }
}
