// A data folder that cannot be written: the test process (root, so file modes would not
// stop it) mounts the folder read-only over itself in its private mount namespace, then
// runs the real window on virtual ports. Edits through the window take effect in memory,
// each failed save is logged with "MDATA", the ports keep working and the stored files
// stay as they were, byte for byte.

#include "support/log_capture.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/dialogs/dlg_setup.h"
#include "ui/items/item_com_card.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>

using namespace UiSteps;

namespace {
const QStringList kDataFiles{"comList.jsn", "config.jsn", "autoReply.jsn", "quckCmd.jsn"};
} // namespace

class TestReadonlyData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editsWorkWhileSavesFail();

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("mdata")); }
    // The stored files, each as its bytes.
    QMap<QString, QByteArray> storedFiles() const;

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    QMap<QString, QByteArray> m_before;
    bool m_mounted = false;
};

QMap<QString, QByteArray> TestReadonlyData::storedFiles() const
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dataDir()).entryList(QDir::Files | QDir::Hidden))
        files[name] = TestFiles::read(dataDir() + u'/' + name);
    return files;
}

void TestReadonlyData::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));

    // A first run's files: one port, a reply list, a quick command, the settings.
    ComOptions settings;
    settings.gapTime = 20;
    ComManager::instance().coms = {std::make_shared<Com>(VirtualPorts::portName(0), settings)};
    AutoReplyManager::instance().lists = {std::make_shared<AutoReplyList>(
        QStringLiteral("Echo"),
        QList<std::shared_ptr<AutoReply>>{std::make_shared<AutoReply>(AutoReply::Fields{
            .recvMatch = QStringLiteral("AT"), .sendStr = QStringLiteral("OK")})})};
    TestData::emptyQuickSlots();
    QuickCmdManager::instance().cmds[0] = std::make_shared<QuickCmd>(
        true, QStringLiteral("Reset"), QStringLiteral("ATZ"), false, true);
    MConfig::instance().fileLog = m_dir.filePath(QStringLiteral("logs/S_%S.log"));
    MConfig::instance().fileJsLog = m_dir.filePath(QStringLiteral("logs/J_%S.log"));
    ComManager::instance().doSave();
    AutoReplyManager::instance().doSave();
    QuickCmdManager::instance().doSave();
    MConfig::instance().doSave();
    TestFiles::waitForSaves();
    m_before = storedFiles();
    QCOMPARE(m_before.keys(),
             (QStringList{"autoReply.jsn", "comList.jsn", "config.jsn", "quckCmd.jsn"}));

    // Read-only from here on, for this process only (its mount namespace is private).
    const QByteArray path = QFile::encodeName(dataDir());
    QVERIFY2(mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0,
             std::strerror(errno));
    m_mounted = true;
    QVERIFY2(mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
                 0,
             std::strerror(errno));
    QFile probe(dataDir() + QStringLiteral("/probe"));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the data folder is still writable");

    // Start-up as the program does it, with new managers.
    m_managers.reset();
    m_managers.emplace();
    MConfig::instance().doInit(m_dir.path());
    AutoReplyManager::instance().doLoad();
    ComManager::instance().doLoad();
    QuickCmdManager::instance().doLoad();
    ComManager::instance().startTimer();
    QCOMPARE(ComManager::instance().coms.size(), 1);
}

void TestReadonlyData::cleanupTestCase()
{
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    m_managers.reset();
    if (m_mounted)
        umount2(QFile::encodeName(dataDir()).constData(), MNT_DETACH);
}

void TestReadonlyData::editsWorkWhileSavesFail()
{
    LogCapture log;
    MyApp app;
    app.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    PnlList *list = app.home()->listPane();
    QVERIFY(waitForLayout(list));
    QCOMPARE(list->cards().size(), 1);

    // Adding a port: it is listed, its save fails and says so.
    QTest::mouseClick(app.home()->header()->addButton(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(&app);
    QVERIFY(dialog);
    auto *edit = qobject_cast<DlgComEdit *>(dialog->body());
    QVERIFY(edit);
    QCOMPARE(edit->com->com(), VirtualPorts::portName(1));
    QVERIFY(press(dialog, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(&app));
    QTRY_COMPARE(list->cards().size(), 2);
    QCOMPARE(ComManager::instance().coms.at(1)->com(), VirtualPorts::portName(1));
    QTRY_COMPARE(log.withTag("MDATA").size(), 1);
    QVERIFY2(log.withTag("MDATA").first().contains(QLatin1String("comList.jsn")),
             qPrintable(log.withTag("MDATA").first()));

    // Changing the settings: in effect, not saved, logged.
    QTest::mouseClick(app.home()->header()->setupButton(), Qt::LeftButton);
    dialog = waitForDialog(&app);
    QVERIFY(dialog);
    auto *setup = qobject_cast<DlgSetup *>(dialog->body());
    QVERIFY(setup);
    const QString newLog = m_dir.filePath(QStringLiteral("other/R_%S.log"));
    setup->logRow()->setText(newLog);
    QVERIFY(press(dialog, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(&app));
    QCOMPARE(MConfig::instance().fileLog, std::optional<QString>(newLog));
    QTRY_COMPARE(log.withTag("MDATA").size(), 2);
    QVERIFY2(log.withTag("MDATA").last().contains(QLatin1String("config.jsn")),
             qPrintable(log.withTag("MDATA").last()));

    // The ports work: the new one opens from its card and carries data both ways.
    ItemComCard *card = list->cards().at(1);
    const auto com = ComManager::instance().coms.at(1);
    click(card->connectButton());
    QTRY_VERIFY(com->isConnected());
    QVERIFY(m_ports.writePeer(1, "hello"));
    QTRY_COMPARE(card->recvCountLabel()->text(), QStringLiteral("5"));
    QCOMPARE(com->doSend(QStringLiteral("hi")), 2);
    QCOMPARE(m_ports.collectPeer(1, 2), QByteArray("hi"));
    click(card->connectButton());
    QTRY_VERIFY(!com->isConnected());

    // Nothing changed on disk, and nothing was added or set aside.
    QCOMPARE(storedFiles(), m_before);
    QVERIFY(QFile::exists(dataDir()));
}

VL_VPORTS_TEST_MAIN(VlApplication, TestReadonlyData)
#include "tst_readonly_data.moc"
