// The settings dialog and the title bar's dialog buttons: the templates stored exactly as
// typed (empty ones included), "取消" changing nothing, the save-file buttons, the legend,
// a failed write, and the auto-reply manager opened from the title bar.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_setup.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

class TestDlgSetup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithTheCurrentTemplates();
    void storesTextsAsTyped_data();
    void storesTextsAsTyped();
    void acceptedUnchangedRewritesTheFile();
    void cancelChangesNothing();
    void fileButtonFillsItsOwnField_data();
    void fileButtonFillsItsOwnField();
    void legend();
    void writeErrorIsLogged();
    void titleBarOpensAutoReplyManager();
    void languageChoice_data();
    void languageChoice();

private:
    DlgSetup *openSetup();
    // Resolved through MConfig each time, so it follows the folder that init gave to doInit.
    QString configPath() const { return MConfig::instance().dataPath("config.jsn"); }

    // Held in an optional so init and cleanup can build and destroy a fresh set of managers for
    // each test.
    std::optional<Managers> m_managers;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MyApp> m_app;
};

// Each test gets its own folder and config. The managers and the config come before MyApp is
// built, and the window must be shown before any click.
void TestDlgSetup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_managers.emplace();
    MConfig::instance().doInit(m_dir->path());
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
}

// The order of steps matters: the fake opener goes first, then the window and its deferred
// deletes, then the managers, and the folder is removed last.
void TestDlgSetup::cleanup()
{
    FilePicker::setOpener({});
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
    m_dir.reset();
}

// Clicks the title bar's settings button and returns the dialog's body, or null if no dialog
// appears.
DlgSetup *TestDlgSetup::openSetup()
{
    QTest::mouseClick(m_app->home()->header()->setupButton(), Qt::LeftButton);
    return bodyOf<DlgSetup>(waitForDialog(m_app.get(), 1));
}

void TestDlgSetup::opensWithTheCurrentTemplates()
{
    // fileJsLog.reset() leaves the script log template unset, unlike an empty text.
    MConfig::instance().fileLog = QStringLiteral("/a/%S.log");
    MConfig::instance().fileJsLog.reset();
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    DialogOverlay *dialog = waitForDialog(m_app.get(), 1);
    QCOMPARE(dialog->title(), QStringLiteral("软件设置"));
    QCOMPARE(buttonLabels(dialog), (QStringList{"确定", "取消"}));
    QCOMPARE(dlg->logRow()->text(), QStringLiteral("/a/%S.log"));
    // An unset template is an empty text.
    QCOMPARE(dlg->jsLogRow()->text(), QString());
    QCOMPARE(dlg->logRow()->label()->text(), QStringLiteral("数据记录文件名"));
    QCOMPARE(dlg->jsLogRow()->label()->text(), QStringLiteral("JS脚本记录文件名"));
    // The label width and the dialog size are checked too, since both are fixed.
    QCOMPARE(dlg->logRow()->label()->width(), 150);
    QCOMPARE(dlg->size(), QSize(600, 200));
    for (ItemIconBtn *button : {dlg->logFileButton(), dlg->jsLogFileButton()}) {
        QCOMPARE(button->size(), QSize(22, 22));
        QCOMPARE(button->icon().size, 16);
        QCOMPARE(button->icon().name, QStringLiteral("assets/file-open.svg"));
    }
}

void TestDlgSetup::storesTextsAsTyped_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("jsLog");
    // Empty templates are stored as empty texts, not replaced with anything.
    QTest::newRow("both empty") << ""
                                << "";
    // Leading and trailing blanks and backslashes must come back unchanged.
    QTest::newRow("blanks and backslashes") << " C:\\logs\\S_%S.log "
                                            << "%Y-%M-%D/js %h.log";
}

void TestDlgSetup::storesTextsAsTyped()
{
    QFETCH(QString, log);
    QFETCH(QString, jsLog);
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    dlg->logRow()->lineEdit()->setText(log);
    dlg->jsLogRow()->lineEdit()->setText(jsLog);
    press(waitForDialog(m_app.get(), 1), QStringLiteral("ok"));
    // Waits until the overlay has closed, which is when the values are taken.
    QTRY_VERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
    QCOMPARE(MConfig::instance().fileLog, log);
    QCOMPARE(MConfig::instance().fileJsLog, jsLog);
    // The file is parsed as JSON and both members must be present, even when they are empty.
    const auto file = nlohmann::json::parse(TestFiles::read(configPath()).toStdString());
    QCOMPARE(QString::fromStdString(file["fileLog"].get<std::string>()), log);
    QCOMPARE(QString::fromStdString(file["fileJsLog"].get<std::string>()), jsLog);
}

void TestDlgSetup::acceptedUnchangedRewritesTheFile()
{
    const QString before = *MConfig::instance().fileLog;
    // The config file does not exist at the start, so the test can show that accepting writes it.
    QVERIFY(!QFile::exists(configPath()));
    QVERIFY(openSetup());
    press(waitForDialog(m_app.get(), 1), QStringLiteral("ok"));
    // Accepting without changing anything still writes the file, and the value stays the same.
    QTRY_VERIFY(QFile::exists(configPath()));
    QCOMPARE(MConfig::instance().fileLog, before);
}

void TestDlgSetup::cancelChangesNothing()
{
    MConfig::instance().fileLog = QStringLiteral("/keep/log");
    MConfig::instance().fileJsLog = QStringLiteral("/keep/js");
    // The file content is chosen to differ from the values in memory, so a rewrite from memory
    // would be noticed.
    QVERIFY(TestFiles::write(configPath(), "{\"fileLog\":\"x\",\"fileJsLog\":\"y\"}"));
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    dlg->logRow()->lineEdit()->setText(QString());
    dlg->jsLogRow()->lineEdit()->setText(QStringLiteral("changed"));
    press(waitForDialog(m_app.get(), 1), QStringLiteral("cancel"));
    QTRY_VERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
    // Makes sure no dialog is still queued after closing before the state is compared.
    QVERIFY(waitForRequestedDialogs());
    QCOMPARE(MConfig::instance().fileLog, QStringLiteral("/keep/log"));
    QCOMPARE(MConfig::instance().fileJsLog, QStringLiteral("/keep/js"));
    // The file must be byte-for-byte what was written before the dialog opened.
    QCOMPARE(TestFiles::read(configPath()), QByteArray("{\"fileLog\":\"x\",\"fileJsLog\":\"y\"}"));
}

void TestDlgSetup::fileButtonFillsItsOwnField_data()
{
    QTest::addColumn<bool>("jsButton");
    QTest::newRow("record file") << false;
    QTest::newRow("script log") << true;
}

void TestDlgSetup::fileButtonFillsItsOwnField()
{
    QFETCH(bool, jsButton);
    // The fake opener keeps the callback without calling it. Until pending is called, this acts
    // like a file dialog still open or cancelled.
    std::optional<FilePicker::Mode> mode;
    FilePicker::Chosen pending;
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode m, FilePicker::Chosen chosen) {
        mode = m;
        pending = std::move(chosen);
    });
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    dlg->logRow()->setText(QStringLiteral("log %S"));
    dlg->jsLogRow()->setText(QStringLiteral("js %S"));
    ItemIconBtn *button = jsButton ? dlg->jsLogFileButton() : dlg->logFileButton();
    // The click goes to the button's mouse region, the part that takes clicks.
    QTest::mouseClick(button->region(), Qt::LeftButton);
    // The file buttons ask for a save dialog.
    QCOMPARE(mode, FilePicker::Mode::save);
    // Cancelling the file dialog never calls back: the field stays.
    QCOMPARE(dlg->logRow()->text(), QStringLiteral("log %S"));
    pending(QStringLiteral("C:\\data\\out.log"));
    // The chosen path replaces the whole template, placeholders included.
    QCOMPARE(dlg->logRow()->text(), jsButton ? QStringLiteral("log %S") : "C:\\data\\out.log");
    QCOMPARE(dlg->jsLogRow()->text(), jsButton ? "C:\\data\\out.log" : QStringLiteral("js %S"));
}

void TestDlgSetup::legend()
{
    // Built directly with two empty templates; the legend does not need the dialog to be shown.
    DlgSetup dlg{QString(), QString()};
    // Two entries per row, and the odd seventh entry alone in the last row.
    QCOMPARE(DlgSetup::legend(), (QList<QStringList>{{"%S - COMx", "%h - 时"},
                                                     {"%Y - 年", "%m - 分"},
                                                     {"%M - 月", "%s - 秒"},
                                                     {"%D - 日"}}));
    QStringList shown;
    // Each legend entry must also be shown as the text of some label in the dialog.
    for (QLabel *label : dlg.findChildren<QLabel *>())
        shown.append(label->text());
    for (const char *text :
         {"%S - COMx", "%h - 时", "%Y - 年", "%m - 分", "%M - 月", "%s - 秒", "%D - 日"})
        QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
}

void TestDlgSetup::writeErrorIsLogged()
{
    LogCapture log;
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    // Removing the data folder while the dialog is open makes the save on "ok" fail.
    QVERIFY(QDir(m_dir->path() + QStringLiteral("/mdata")).removeRecursively());
    dlg->logRow()->lineEdit()->setText(QStringLiteral("/new"));
    press(waitForDialog(m_app.get(), 1), QStringLiteral("ok"));
    // Exactly one log entry tagged MDATA is written. The new value is still taken in memory, and
    // the window stays open.
    QTRY_COMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    QCOMPARE(MConfig::instance().fileLog, QStringLiteral("/new"));
    QVERIFY(m_app->isVisible());
}

void TestDlgSetup::titleBarOpensAutoReplyManager()
{
    QTest::mouseClick(m_app->home()->header()->autoReplyButton(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_app.get(), 1);
    QVERIFY(bodyOf<DlgAutorplManager>(dialog));
    QCOMPARE(dialog->title(), QStringLiteral("自动应答管理"));
    // The manager has only a close button.
    QCOMPARE(buttonLabels(dialog), QStringList{"关闭"});
    press(dialog, QStringLiteral("close"));
    QTRY_VERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
}

void TestDlgSetup::languageChoice_data()
{
    QTest::addColumn<QByteArray>("stored"); // the "language" member of config.jsn, if any
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("written");
    // Each row gives the stored language member, the drop-down text shown at first, the choice
    // made, the key pressed, and the member expected in the file afterwards.
    QTest::newRow("none, English chosen")
        << QByteArray() << "中文"
        << "English"
        << "ok" << QByteArray(",\"language\":\"en\"");
    QTest::newRow("English, Chinese chosen") << QByteArray(",\"language\":\"en\"") << "English"
                                             << "中文"
                                             << "ok" << QByteArray(",\"language\":\"zh\"");
    // Accepting without a change still writes "zh" where nothing was stored before.
    QTest::newRow("none, unchanged") << QByteArray() << "中文"
                                     << "中文"
                                     << "ok" << QByteArray(",\"language\":\"zh\"");
    // Cancelling leaves the file exactly as it was, with no language member.
    QTest::newRow("none, English cancelled") << QByteArray() << "中文"
                                             << "English"
                                             << "cancel" << QByteArray();
}

void TestDlgSetup::languageChoice()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(QByteArray, written);
    // The language member is inserted before the closing brace. An empty stored value gives the
    // JSON object with only the two templates.
    const QByteArray before = "{\"fileLog\":\"/l\",\"fileJsLog\":\"/j\"" + stored + "}";
    QVERIFY(TestFiles::write(configPath(), before));
    // Initialised again so the config reads the file just written, language included.
    MConfig::instance().doInit(m_dir->path());
    DlgSetup *dlg = openSetup();
    QVERIFY(dlg);
    QCOMPARE(dlg->languageRow()->label()->text(), QStringLiteral("界面语言"));
    QCOMPARE(dlg->languageRow()->dropdown()->items(), (QStringList{"中文", "English"}));
    QCOMPARE(dlg->languageRow()->dropdown()->shownText(), shown);
    QCOMPARE(dlg->languageNote()->text(), QStringLiteral("下次启动时生效"));
    // The note that the change takes effect at the next start is shown before any choice is made.
    QVERIFY(dlg->languageNote()->isVisible());
    QVERIFY(choose(dlg->languageRow()->dropdown(), choice));
    QTRY_COMPARE(dlg->languageRow()->dropdown()->shownText(), choice);
    press(waitForDialog(m_app.get(), 1), key);
    QTRY_VERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
    QVERIFY(waitForRequestedDialogs());
    // The choice is stored for the next start; this run keeps its language.
    QCOMPARE(TestFiles::read(configPath()),
             written.isEmpty() ? before : "{\"fileLog\":\"/l\",\"fileJsLog\":\"/j\"" + written + "}");
    // isEnglish follows the stored choice: after "ok" it is the choice just made, after "cancel"
    // it is what was stored. The button label still reading "确定" shows that the running interface
    // keeps its language.
    QCOMPARE(MConfig::instance().isEnglish(), key == "ok" ? choice == "English" : stored.contains("en"));
    QCOMPARE(WHBtn::ok().label, QStringLiteral("确定"));
}

QTEST_MAIN(TestDlgSetup)
#include "tst_dlg_setup.moc"
