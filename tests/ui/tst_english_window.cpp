// The window with English chosen in config.jsn: the main window (empty and with a port's
// terminal open) and each of its dialogs show no Chinese in any visible text: labels,
// buttons, fields, tool tips, dialog titles, drop-downs. With VL_SCREENSHOT_DIR set, each
// state is also saved there as a PNG (scripts/screenshot_english.sh, under Xvfb).

#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/dialogs/dlg_script_bench.h"
#include "ui/dialogs/dlg_setup.h"
#include "ui/items/item_auto_reply_button.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_plot.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "ui/ui_language.h"
#include "ui/vl_application.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace UiSteps;

namespace {

// Each value is one state that open() brings the window into; noChineseInView_data lists them all.
enum class Scene {
    emptyWindow,
    terminal,
    addPort,
    addNetworkPort,
    editPort,
    settings,
    autoReplyLists,
    autoReplyListEditor,
    ruleEditor,
    scriptRuleEditor,
    recordToFile,
    quickSendEditor,
    autoReplyAlert,
    autoReplyChooser,
    listWithRule,
    scriptBench,
    connectFailed,
    quit,
};

// The static expression is built once. It covers the CJK Symbols and Punctuation, CJK Unified
// Ideographs, and Halfwidth and Fullwidth Forms blocks of Unicode, so it catches full-width
// punctuation as well as Chinese characters.
bool hasChinese(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(re);
}

// A table's column titles and cells.
QStringList tableTexts(const QTableWidget *table)
{
    // Goes column by column: the header item first, then each cell. Unset items are skipped.
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (const QTableWidgetItem *title = table->horizontalHeaderItem(column))
            texts << title->text();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (const QTableWidgetItem *cell = table->item(row, column))
                texts << cell->text();
        }
    }
    return texts;
}

// Every text the user can see in the window: texts of visible widgets and their tool tips,
// the titles of open dialogs, what closed drop-down lists show, tables and read-only text boxes.
QStringList visibleTexts(const QWidget *window)
{
    // The window title is always included. findChildren visits every descendant, so each visible
    // widget is checked on its own, whatever kind its parent is.
    QStringList texts{window->windowTitle()};
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        texts << w->toolTip();
        // Only the first matching type adds texts, so a widget that is both a label and a dialog
        // body adds just its label text.
        if (const auto *label = qobject_cast<const QLabel *>(w))
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << button->text();
        else if (const auto *field = qobject_cast<const QLineEdit *>(w))
            texts << field->text() << field->placeholderText();
        else if (const auto *box = qobject_cast<const QPlainTextEdit *>(w))
            texts << box->placeholderText() << (box->isReadOnly() ? box->toPlainText() : QString());
        else if (const auto *table = qobject_cast<const QTableWidget *>(w))
            texts << tableTexts(table);
        else if (const auto *dropdown = qobject_cast<const ItemDropdownButton *>(w))
            texts << dropdown->shownText();
        else if (const auto *dialog = qobject_cast<const DialogOverlay *>(w))
            texts << dialog->title();
    }
    // Most tool tips are empty. Dropping empty strings keeps the count in noChineseInView down to
    // real texts.
    texts.removeAll(QString());
    return texts;
}

} // namespace

// Lets a QTest data column hold a Scene.
Q_DECLARE_METATYPE(Scene)

class TestEnglishWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noChineseInView_data();
    void noChineseInView();

private:
    // Brings the window into the scene; false when that does not come.
    bool open(Scene scene);
    // The scenes of the auto-reply lists: the manager and its dialogs, the terminal's button.
    bool openAutoReply(Scene scene);
    PnlCom *openTerminal();
    // The list editor's workbench with two text frames run and the first row's details.
    bool openScriptBench(DlgAutorplList *list);
    DialogOverlay *pressHeader(ItemButton *button);

    // Made once for the test case. init rewrites its config file before each test.
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<MyApp> m_app;
};

void TestEnglishWindow::initTestCase()
{
    // The program's font, so that the screenshots show its text widths.
    QApplication::setFont(VlApplication::themeFont());
}

void TestEnglishWindow::init()
{
    QVERIFY(m_dir.isValid());
    m_managers.emplace();
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mdata")));
    // English is chosen through the config file itself, the same way a real start would read it.
    QVERIFY(TestFiles::write(m_dir.filePath(QStringLiteral("mdata/config.jsn")),
                             "{\"fileLog\":\"/logs/S_%S.log\",\"fileJsLog\":\"\",\"language\":\"en\"}"));
    MConfig::instance().doInit(m_dir.path());
    // The language is applied before MyApp is built, so the window's texts are made in English.
    // The call must report success.
    QVERIFY(UiLanguage::apply(MConfig::instance().isEnglish()));
    QVERIFY(UiLanguage::isEnglish());
    TestData::emptyQuickSlots();
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
}

void TestEnglishWindow::cleanup()
{
    closeAllDialogs(m_app.get());
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
    // Switches back to Chinese so the English choice does not carry into anything run after this
    // test.
    UiLanguage::apply(false);
}

// Adds a port whose name points at a device, refreshes the list, and taps its first card. It then
// waits up to 3 seconds for a PnlCom to exist and 3 more for it to be visible, and returns null if
// any wait fails.
PnlCom *TestEnglishWindow::openTerminal()
{
    auto com = std::make_shared<Com>(QStringLiteral("/dev/ttyNone0"), ComOptions{},
                                     ComManager::instance().services());
    ComManager::instance().addCom(com);
    PnlList *list = m_app->home()->listPane();
    list->refresh();
    if (!waitForLayout(list))
        return nullptr;
    tap(list->cards().value(0));
    if (!QTest::qWaitFor([this] { return m_app->findChild<PnlCom *>() != nullptr; }, 3000))
        return nullptr;
    PnlCom *panel = m_app->findChild<PnlCom *>();
    return QTest::qWaitFor([panel] { return panel->isVisible(); }, 3000) ? panel : nullptr;
}

// Returns the first-level dialog opened by the click, or null.
DialogOverlay *TestEnglishWindow::pressHeader(ItemButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return waitForDialog(m_app.get(), 1);
}

bool TestEnglishWindow::open(Scene scene)
{
    PnlHeader *header = m_app->home()->header();
    switch (scene) {
    case Scene::emptyWindow:
        // An empty window is shown by the list's hint being visible.
        return m_app->home()->listPane()->hint()->isVisible();
    case Scene::terminal: {
        PnlCom *panel = openTerminal();
        if (!panel)
            return false;
        // Opens the search tool and the plot as well, so their texts are checked too.
        click(panel->toolButton(PnlCom::searchTool));
        click(panel->plot()->toggleButton());
        return QTest::qWaitFor([panel] { return panel->plot()->isVisible(); }, 3000);
    }
    case Scene::addPort:
        return bodyOf<DlgComEdit>(pressHeader(header->addButton()));
    case Scene::addNetworkPort: {
        // A raw TCP name: the network hint shows and the line settings grey out.
        auto *dialog = bodyOf<DlgComEdit>(pressHeader(header->addButton()));
        if (!dialog)
            return false;
        QTest::keyClicks(dialog->networkRow()->lineEdit(), QStringLiteral("tcp://localhost:4001"));
        // Passes only if the network hint has text and the flow setting is disabled.
        return !dialog->networkHint()->text().isEmpty() && !dialog->flowRow()->isEnabled();
    }
    case Scene::editPort:
    case Scene::connectFailed: {
        if (!openTerminal())
            return false;
        ItemComCard *card = m_app->home()->listPane()->cards().value(0);
        // Uses the same terminal as the other port scenes. The scene then presses either the
        // card's settings button or its connect button, and a dialog must follow.
        click(scene == Scene::editPort ? card->setupButton() : card->connectButton());
        return waitForDialog(m_app.get(), 1);
    }
    case Scene::settings:
        return bodyOf<DlgSetup>(pressHeader(header->setupButton()));
    case Scene::recordToFile: {
        PnlCom *panel = openTerminal();
        if (!panel)
            return false;
        click(panel->toolButton(PnlCom::saveTool));
        return waitForDialog(m_app.get(), 1);
    }
    case Scene::quickSendEditor: {
        PnlCom *panel = openTerminal();
        if (!panel)
            return false;
        // Opens the editor for the quick command at index 0 of the manager's list.
        panel->quickButtons()->editQuickCmd(QuickCmdManager::instance().cmds.value(0));
        return waitForDialog(m_app.get(), 1);
    }
    case Scene::quit:
        return pressHeader(header->quitButton());
    default:
        // Every scene not handled above belongs to the auto-reply dialogs.
        return openAutoReply(scene);
    }
}

bool TestEnglishWindow::openAutoReply(Scene scene)
{
    // These scenes need a list to exist, so a list "Modem" with one rule, AT answered by OK, is
    // added before anything opens.
    if (scene == Scene::autoReplyChooser || scene == Scene::listWithRule ||
        scene == Scene::scriptBench) {
        AutoReply::Fields rule;
        rule.recvMatch = QStringLiteral("AT");
        rule.sendStr = QStringLiteral("OK");
        AutoReplyManager::instance().lists.append(std::make_shared<AutoReplyList>(
            QStringLiteral("Modem"), QList{std::make_shared<AutoReply>(rule)}));
    }
    // The same button gives the alert or the chooser, depending on whether the list above was
    // added.
    if (scene == Scene::autoReplyAlert || scene == Scene::autoReplyChooser) {
        // The terminal's auto-reply button: an alert without lists, else the chooser.
        PnlCom *panel = openTerminal();
        // The clickable ItemButton inside the terminal's auto-reply widget; null if the terminal
        // did not open.
        auto *button = panel ? panel->autoReplyButton()->findChild<ItemButton *>() : nullptr;
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return waitForDialog(m_app.get(), 1);
    }
    auto *manager =
        bodyOf<DlgAutorplManager>(pressHeader(m_app->home()->header()->autoReplyButton()));
    if (!manager || scene == Scene::autoReplyLists)
        return manager;
    // These scenes edit the first existing list instead of adding one. scriptBench also runs the
    // workbench from that editor.
    if (scene == Scene::listWithRule || scene == Scene::scriptBench) {
        if (manager->editButtons().isEmpty())
            return false;
        click(manager->editButtons().first());
        auto *list = bodyOf<DlgAutorplList>(waitForDialog(m_app.get(), 2));
        return list && (scene == Scene::listWithRule || openScriptBench(list));
    }
    // The remaining scenes add a new list, then a new rule. The script rule editor also switches
    // the match type to Script and waits for its help text.
    QTest::mouseClick(manager->addButton(), Qt::LeftButton);
    auto *list = bodyOf<DlgAutorplList>(waitForDialog(m_app.get(), 2));
    if (!list || scene == Scene::autoReplyListEditor)
        return list;
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    auto *rule = bodyOf<DlgAutorplItem>(waitForDialog(m_app.get(), 3));
    if (!rule || scene == Scene::ruleEditor)
        return rule;
    return choose(rule->typeRow()->dropdown(), AutoReply::labelOf(AutoReply::MatchType::Script)) &&
           QTest::qWaitFor([rule] { return rule->helpLabel()->isVisible(); }, 3000);
}

bool TestEnglishWindow::openScriptBench(DlgAutorplList *list)
{
    QTest::mouseClick(list->benchButton(), Qt::LeftButton);
    auto *bench = bodyOf<DlgScriptBench>(waitForDialog(m_app.get(), 3));
    if (!bench)
        return false;
    // The format and the frames are set directly, not typed; only the run itself goes through a
    // click.
    bench->textChoice()->setChecked(true);
    bench->framesEdit()->setPlainText(QStringLiteral("AT\nATI"));
    QSignalSpy finished(bench, &DlgScriptBench::runFinished);
    QTest::mouseClick(bench->runButton(), Qt::LeftButton);
    // Both frames must have rows, so the table texts are part of the check.
    if (!finished.wait(20000) || bench->table()->rowCount() != 2)
        return false;
    bench->table()->selectRow(0);
    // Selecting the first row fills the details box, whose read-only text visibleTexts then
    // checks.
    return !bench->detailView()->toPlainText().isEmpty();
}

void TestEnglishWindow::noChineseInView_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::newRow("empty-window") << Scene::emptyWindow;
    QTest::newRow("terminal") << Scene::terminal;
    QTest::newRow("add-port") << Scene::addPort;
    QTest::newRow("add-network-port") << Scene::addNetworkPort;
    QTest::newRow("edit-port") << Scene::editPort;
    QTest::newRow("settings") << Scene::settings;
    QTest::newRow("auto-reply-lists") << Scene::autoReplyLists;
    QTest::newRow("auto-reply-list-editor") << Scene::autoReplyListEditor;
    QTest::newRow("rule-editor") << Scene::ruleEditor;
    QTest::newRow("script-rule-editor") << Scene::scriptRuleEditor;
    QTest::newRow("record-to-file") << Scene::recordToFile;
    QTest::newRow("quick-send-editor") << Scene::quickSendEditor;
    QTest::newRow("auto-reply-alert") << Scene::autoReplyAlert;
    QTest::newRow("auto-reply-chooser") << Scene::autoReplyChooser;
    QTest::newRow("auto-reply-list-with-rule") << Scene::listWithRule;
    QTest::newRow("script-bench") << Scene::scriptBench;
    QTest::newRow("connect-failed") << Scene::connectFailed;
    QTest::newRow("quit") << Scene::quit;
}

void TestEnglishWindow::noChineseInView()
{
    QFETCH(Scene, scene);
    QVERIFY(open(scene));
    // Any dialog still queued must open first, so it takes part in the check.
    QVERIFY(waitForRequestedDialogs());
    const QStringList texts = visibleTexts(m_app.get());
    // More than five texts guards against a scene that shows almost nothing passing without any
    // real check.
    QVERIFY2(texts.size() > 5, qPrintable(texts.join(u'|')));
    QStringList chinese;
    for (const QString &text : texts) {
        if (hasChinese(text))
            chinese << text;
    }
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(u'|')));

    const QString shots = qEnvironmentVariable("VL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QVERIFY(QDir().mkpath(shots));
        // Each picture is named after its data row, for example en-terminal.png.
        const QString path = shots + QStringLiteral("/en-") + QTest::currentDataTag() + ".png";
        QVERIFY(m_app->grab().save(path));
    }
}

QTEST_MAIN(TestEnglishWindow)
#include "tst_english_window.moc"
