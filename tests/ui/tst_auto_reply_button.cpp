// The terminal's auto-reply button: its look by state, switching auto-reply off after a
// confirmation, and choosing a list with no list yet, with lists, and through "管理".

#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_autorpl_select.h"
#include "ui/items/item_auto_reply_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/show_dialog.h"

#include <QFloat16> // complete, for QCOMPARE of JSON values
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

namespace {

// Puts a list into the shared AutoReplyManager directly, without going through any dialog. It
// holds one default-constructed rule so the list is never empty, and the selector can offer it by
// name.
void addList(const QString &name)
{
    AutoReplyManager::instance().lists.append(std::make_shared<AutoReplyList>(
        name, QList<std::shared_ptr<AutoReply>>{std::make_shared<AutoReply>()}));
}

// The port entry as comList.jsn holds it now.
nlohmann::json storedEntry()
{
    // Reads the port list from this test's data directory. An empty or missing file gives a null
    // JSON value; otherwise element 0 is returned. Element 0 is this test's port because init
    // makes it the only Com in ComManager. A malformed file makes nlohmann::json::parse throw, so
    // the test fails with an exception.
    const QByteArray bytes =
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    return bytes.isEmpty() ? nlohmann::json() : nlohmann::json::parse(bytes.toStdString())[0];
}

} // namespace

// Each test gets a fresh data directory, fresh managers, one closed Com and an ItemAutoReplyButton
// for that Com in a visible window.
class TestAutoReplyButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void look_data();
    void look();
    void answeringNoKeepsAutoReplyOn_data();
    void answeringNoKeepsAutoReplyOn();
    void answeringYesSwitchesOffKeepingTheName();
    void withListsChoosesOne();
    void selectorStartsAtTheEntrysList();
    void cancelChangesNothing();
    void manageOpensManagerThenSelectorAgain();
    void noListAlertsThenOffersManager();
    void noListAndNoneMadeDoesNothingMore();
    void unknownNameFromSelectorSwitchesOff();
    void terminalPanelCarriesTheButton();
    void quickButtonsLevelWithTheButton_data();
    void quickButtonsLevelWithTheButton();

private:
    // Waits through waitForDialog, with count as the number of overlays expected on the window.
    // Tests use it both to reach the newest dialog and to confirm that the stack fell back to
    // count after a dialog closed.
    DialogOverlay *top(int count) { return waitForDialog(m_window.get(), count); }
    // Clicks the inner ItemButton, since that widget, and not the wrapper, takes the mouse.
    void tap() { QTest::mouseClick(m_button->button(), Qt::LeftButton); }

    // Held in an optional so init can emplace a fresh set and cleanup can destroy it in a set
    // order.
    std::optional<Managers> m_managers;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<Com> m_com;
    ItemAutoReplyButton *m_button = nullptr;
    // Counts autoReplyChanged emissions since init, so tests can check that a change was reported
    // exactly once or not at all.
    int m_changes = 0;
};

void TestAutoReplyButton::init()
{
    // A new temporary directory per test means comList.jsn from one test never reaches the next.
    // The QFile::exists check in answeringNoKeepsAutoReplyOn depends on this.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_managers.emplace();
    MConfig::instance().doInit(m_dir->path());
    // The port name only labels the entry. The Com is built with default options, so auto-reply
    // starts off with no name, which cancelChangesNothing relies on.
    m_com = std::make_shared<Com>(QStringLiteral("/dev/ttyS9"), ComOptions{},
                                  ComManager::instance().services());
    // Makes this Com the only port, so storedEntry's element 0 is its entry.
    ComManager::instance().coms = {m_com};
    m_changes = 0;
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    auto *layout = new QVBoxLayout(m_window.get());
    // Owned by the window through the layout, and destroyed when m_window is reset.
    m_button = new ItemAutoReplyButton(m_com);
    connect(m_button, &ItemAutoReplyButton::autoReplyChanged, this, [this] { ++m_changes; });
    layout->addWidget(m_button, 0, Qt::AlignRight | Qt::AlignBottom);
    m_window->show();
    // Waits for exposure so that clicks and dialog overlays get real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAutoReplyButton::cleanup()
{
    // Order matters here. The window goes first, then deferred deletes are flushed, so that
    // widgets and dialogs queued with deleteLater go before the Com and the managers they refer
    // to. The directory goes last, because files may still be written into it until then.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_com.reset();
    m_managers.reset();
    m_dir.reset();
}

void TestAutoReplyButton::look_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("toolTip");
    // Each row gives an enable state and the label, ARGB colour and tooltip expected for it. The
    // enabled tooltip names the list set in look().
    QTest::newRow("on") << true << "应答使能" << QColor::fromRgba(0xFF5AC725) << "自动应答: 设备";
    QTest::newRow("off") << false << "应答禁用" << QColor::fromRgba(0xFFF56C6C) << "未启用应答";
}

void TestAutoReplyButton::look()
{
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    QFETCH(QColor, color);
    QFETCH(QString, toolTip);
    addList(QStringLiteral("设备"));
    m_com->setAutoReplyName(QStringLiteral("设备"));
    m_com->options.autoReplyEnable = enabled;
    // refresh is needed because the options are written directly here, with no click to update the
    // button.
    m_button->refresh();
    ItemButton *button = m_button->button();
    // The button keeps the outline kind in both states.
    QCOMPARE(button->kind(), ItemButton::Kind::outline);
    QCOMPARE(button->label(), label);
    QCOMPARE(button->color(), color);
    QCOMPARE(button->toolTip(), toolTip);
}

void TestAutoReplyButton::answeringNoKeepsAutoReplyOn_data()
{
    QTest::addColumn<bool>("dismiss");
    QTest::newRow("取消") << false;
    // Declining can happen two ways: the cancel button, or a click at (2,2) on the overlay outside
    // the dialog body.
    QTest::newRow("click outside") << true;
}

void TestAutoReplyButton::answeringNoKeepsAutoReplyOn()
{
    QFETCH(bool, dismiss);
    addList(QStringLiteral("L"));
    m_com->setAutoReplyName(QStringLiteral("L"));
    m_com->options.autoReplyEnable = true;
    m_button->refresh();
    tap();
    DialogOverlay *confirm = top(1);
    QCOMPARE(messageOf(confirm), QStringLiteral("确定不启用自动应答?"));
    if (dismiss)
        QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(2, 2));
    else
        press(confirm, QStringLiteral("cancel"));
    // This wait-and-check sequence proves nothing follows the refusal. First it waits until the
    // confirmation has gone, then it lets any queued dialog requests run, then it checks again
    // that no further dialog, such as the selector, opened.
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_button->button()->label(), QStringLiteral("应答使能"));
    // Declining keeps auto-reply on and emits no change.
    QCOMPARE(m_changes, 0);
    // Pending saves are finished first, so a missing file really means nothing was saved.
    TestFiles::waitForSaves();
    QVERIFY(!QFile::exists(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))));
}

void TestAutoReplyButton::answeringYesSwitchesOffKeepingTheName()
{
    addList(QStringLiteral("L"));
    m_com->setAutoReplyName(QStringLiteral("L"));
    m_com->options.autoReplyEnable = true;
    m_button->refresh();
    tap();
    press(top(1), QStringLiteral("ok"));
    // Polled, since the switch happens after the confirmation closes, from the event loop.
    QTRY_VERIFY(!m_com->options.autoReplyEnable);
    // Switching off keeps the list name on the entry; only the enable flag changes.
    QCOMPARE(m_com->autoReplyName(), QStringLiteral("L"));
    QCOMPARE(m_button->button()->label(), QStringLiteral("应答禁用"));
    QCOMPARE(m_button->button()->toolTip(), QStringLiteral("未启用应答"));
    QCOMPARE(m_changes, 1);
    // In the stored entry, "aren" holds the enable flag and "arl" holds the list name.
    QCOMPARE(storedEntry()["aren"], false);
    QCOMPARE(storedEntry()["arl"], "L");
}

void TestAutoReplyButton::withListsChoosesOne()
{
    // No name is set on the entry, so the selector is expected to start at the first list.
    addList(QStringLiteral("first"));
    addList(QStringLiteral("second"));
    tap();
    DialogOverlay *selector = top(1);
    QVERIFY(selector);
    QCOMPARE(selector->title(), QStringLiteral("选择自动应答"));
    // With lists present, the selector has a manage button before ok and cancel.
    QCOMPARE(buttonLabels(selector), (QStringList{"管理", "确定", "取消"}));
    auto *select = bodyOf<DlgAutorplSelect>(selector);
    QVERIFY(select);
    QCOMPARE(select->selected(), QStringLiteral("first"));
    QVERIFY(choose(select->dropdown(), QStringLiteral("second")));
    // Polled, because the dropdown reports the chosen item later from the event loop.
    QTRY_COMPARE(select->selected(), QStringLiteral("second"));
    press(selector, QStringLiteral("ok"));
    QTRY_VERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_com->autoReplyName(), QStringLiteral("second"));
    // The entry is expected to hold the manager's own list object, compared as a shared_ptr, not a
    // copy.
    QCOMPARE(m_com->autoReplyList, AutoReplyManager::instance().lists.at(1));
    QCOMPARE(m_button->button()->label(), QStringLiteral("应答使能"));
    QCOMPARE(m_button->button()->toolTip(), QStringLiteral("自动应答: second"));
    QCOMPARE(m_changes, 1);
    QCOMPARE(storedEntry()["aren"], true);
    QCOMPARE(storedEntry()["arl"], "second");
}

void TestAutoReplyButton::selectorStartsAtTheEntrysList()
{
    addList(QStringLiteral("a"));
    addList(QStringLiteral("b"));
    m_com->setAutoReplyName(QStringLiteral("b"));
    // The entry has a name but is off. The selector must still start at that name rather than at
    // the first list.
    m_com->options.autoReplyEnable = false;
    m_button->refresh();
    tap();
    auto *select = bodyOf<DlgAutorplSelect>(top(1));
    QVERIFY(select);
    QCOMPARE(select->selected(), QStringLiteral("b"));
    // Confirming without choosing switches the entry on with that list.
    press(top(1), QStringLiteral("ok"));
    QTRY_VERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_com->autoReplyName(), QStringLiteral("b"));
}

void TestAutoReplyButton::cancelChangesNothing()
{
    addList(QStringLiteral("a"));
    tap();
    press(top(1), QStringLiteral("cancel"));
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(!m_com->options.autoReplyEnable);
    // No name was ever set, and cancelling must not set one.
    QVERIFY(!m_com->autoReplyName());
    QCOMPARE(m_changes, 0);
}

void TestAutoReplyButton::manageOpensManagerThenSelectorAgain()
{
    addList(QStringLiteral("a"));
    tap();
    // The manager replaces the selector, so it is again the only overlay.
    press(top(1), QStringLiteral("manage"));
    DialogOverlay *manager = top(1);
    QVERIFY(bodyOf<DlgAutorplManager>(manager));
    QCOMPARE(manager->title(), QStringLiteral("自动应答管理"));
    QCOMPARE(buttonLabels(manager), (QStringList{"确定", "取消"}));
    // Add a list in the manager; the selector offers it afterwards.
    QTest::mouseClick(bodyOf<DlgAutorplManager>(manager)->addButton(), Qt::LeftButton);
    auto *editor = bodyOf<DlgAutorplList>(top(2));
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("new"));
    // A rule is added to the editor's working list so the new list is not empty, since an editor
    // confirmed without rules stores nothing.
    editor->list()->autoReply.append(std::make_shared<AutoReply>());
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    // Cancelling the manager does not remove the list the editor already stored, as the items
    // check below shows.
    press(manager, QStringLiteral("cancel"));

    QTRY_VERIFY(bodyOf<DlgAutorplSelect>(top(1)));
    DialogOverlay *selector = top(1);
    QCOMPARE(selector->title(), QStringLiteral("选择自动应答"));
    // When the selector reopens after the manager, it has no manage button.
    QCOMPARE(buttonLabels(selector), (QStringList{"确定", "取消"}));
    auto *select = bodyOf<DlgAutorplSelect>(selector);
    QCOMPARE(select->dropdown()->items(), (QStringList{"a", "new"}));
    QVERIFY(choose(select->dropdown(), QStringLiteral("new")));
    QTRY_COMPARE(select->selected(), QStringLiteral("new"));
    press(selector, QStringLiteral("ok"));
    QTRY_VERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_com->autoReplyName(), QStringLiteral("new"));
    QCOMPARE(storedEntry()["arl"], "new");
}

void TestAutoReplyButton::noListAlertsThenOffersManager()
{
    tap();
    DialogOverlay *alert = top(1);
    // With no lists at all, an alert comes first instead of the selector.
    QCOMPARE(messageOf(alert), QStringLiteral("请先添加自动应答!"));
    // The manager waits until the alert is closed.
    QVERIFY(waitForRequestedDialogs());
    // Even after queued requests run, only the alert is open; the manager opens once the alert
    // closes.
    QCOMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
    press(alert, QStringLiteral("close"));
    QTRY_VERIFY(bodyOf<DlgAutorplManager>(top(1)));
    DialogOverlay *manager = top(1);
    // Reached through the alert, the manager has no title, unlike the one opened through the
    // manage button.
    QCOMPARE(manager->title(), QString());
    QCOMPARE(buttonLabels(manager), (QStringList{"确定", "取消"}));
    // A list is added directly while the manager is open. Confirming the manager then leads to the
    // selector, which offers it.
    addList(QStringLiteral("made"));
    press(manager, QStringLiteral("ok"));
    QTRY_VERIFY(bodyOf<DlgAutorplSelect>(top(1)));
    // This selector has the manage button again, unlike the one shown after
    // manageOpensManagerThenSelectorAgain's manager closed.
    QCOMPARE(buttonLabels(top(1)), (QStringList{"管理", "确定", "取消"}));
    press(top(1), QStringLiteral("ok"));
    QTRY_VERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_com->autoReplyName(), QStringLiteral("made"));
}

void TestAutoReplyButton::noListAndNoneMadeDoesNothingMore()
{
    tap();
    press(top(1), QStringLiteral("close"));
    QTRY_VERIFY(bodyOf<DlgAutorplManager>(top(1)));
    press(top(1), QStringLiteral("cancel"));
    // Closing the manager with cancel, with no list made, must not open the selector or anything
    // else afterwards.
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(!m_com->options.autoReplyEnable);
    QCOMPARE(m_changes, 0);
}

void TestAutoReplyButton::unknownNameFromSelectorSwitchesOff()
{
    addList(QStringLiteral("a"));
    tap();
    auto *select = bodyOf<DlgAutorplSelect>(top(1));
    QVERIFY(select);
    // The list goes away while the selector is open.
    AutoReplyManager::instance().lists.clear();
    press(top(1), QStringLiteral("ok"));
    // A name the manager no longer knows switches the entry off, and that is still reported once
    // as a change.
    QTRY_COMPARE(m_changes, 1);
    QVERIFY(!m_com->options.autoReplyEnable);
    QCOMPARE(m_button->button()->label(), QStringLiteral("应答禁用"));
}

void TestAutoReplyButton::terminalPanelCarriesTheButton()
{
    // Empties the quick-command slots so the strip's width and its button count are fixed.
    TestData::emptyQuickSlots();
    addList(QStringLiteral("L"));
    auto *panel = new PnlCom(m_com);
    m_window->layout()->addWidget(panel);
    QTRY_VERIFY(panel->isVisible());
    ItemAutoReplyButton *inPanel = panel->autoReplyButton();
    QVERIFY(inPanel);
    // The auto-reply button is expected to sit at index 0 of its own slot, separate from the quick
    // buttons.
    QCOMPARE(panel->autoReplySlot()->indexOf(inPanel), 0);
    // At the right end of the strip, after the quick buttons.
    QTRY_VERIFY(inPanel->mapTo(panel, QPoint()).x() >
                panel->quickButtons()->mapTo(panel, QPoint()).x());
    QCOMPARE(inPanel->button()->label(), QStringLiteral("应答禁用"));

    QTest::mouseClick(inPanel->button(), Qt::LeftButton);
    QVERIFY(bodyOf<DlgAutorplSelect>(top(1)));
    press(top(1), QStringLiteral("ok"));
    QTRY_COMPARE(inPanel->button()->label(), QStringLiteral("应答使能"));
    QVERIFY(m_com->options.autoReplyEnable);
    // A rebuild of the panel keeps showing the entry's state.
    m_com->options.autoReplyEnable = false;
    panel->rebuild();
    QCOMPARE(inPanel->button()->label(), QStringLiteral("应答禁用"));
}

void TestAutoReplyButton::quickButtonsLevelWithTheButton_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("wide window, all buttons shown") << 1600 << false;
    // At 600 pixels wide the quick-button row is expected to need a horizontal scroll bar; at 1600
    // it is not.
    QTest::newRow("narrow window, the row scrolls") << 600 << true;
}

void TestAutoReplyButton::quickButtonsLevelWithTheButton()
{
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    TestData::emptyQuickSlots();
    auto *panel = new PnlCom(m_com);
    m_window->layout()->addWidget(panel);
    m_window->resize(width, 700);
    PnlQuickButtons *quick = panel->quickButtons();
    // Waits for the panel and its first quick button to be shown before any geometry is compared.
    QTRY_VERIFY(quick->isVisible() && !quick->buttons().isEmpty() &&
                quick->buttons().first()->isVisible());
    QTRY_COMPARE(quick->horizontalScrollBar()->isVisible(), scrolls);
    const auto middle = [panel](const QWidget *widget) {
        // Returns twice the vertical centre in panel coordinates, which keeps the value an
        // integer. For example, y 10 and height 31 give 51, a centre of 25.5.
        return widget->mapTo(panel, QPoint(0, 0)).y() * 2 + widget->height();
    };
    // The first quick button and the auto-reply button must share a vertical centre, whether or
    // not the row scrolls.
    QTRY_COMPARE(middle(quick->buttons().first()), middle(panel->autoReplyButton()->button()));
}

QTEST_MAIN(TestAutoReplyButton)
#include "tst_auto_reply_button.moc"
