// The terminal panel's quick buttons with a closed port: the tap that needs an open port,
// an empty slot opening the editor, editing and deleting a command, and cancelling.

#include "support/terminal_window.h"
#include "vl_lib/com/managers.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <memory>

using namespace UiSteps;

class TestPnlQuickButtons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void quickButtonClosedPort();
    void quickEmptySlotOpensEditor();
    void quickEditAndDelete();
    void quickCmdCancelKeepsCommand();

private:
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    TerminalWindow m_term;
};

void TestPnlQuickButtons::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestPnlQuickButtons::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    QVERIFY(m_term.openClosedPort());
}

void TestPnlQuickButtons::cleanup()
{
    m_term.close();
    m_managers.reset();
}

void TestPnlQuickButtons::quickButtonClosedPort()
{
    QuickCmdManager::instance().cmds.first()->copy(
        QuickCmd(true, QStringLiteral("AT"), QStringLiteral("AT"), false, true));
    PnlQuickButtons *quick = m_term.panel->quickButtons();
    quick->showQuickButtonList();
    QCOMPARE(quick->buttons().size(), 10);
    QCOMPARE(quick->buttons().first()->child()->size(), QSize(70, 30));
    QCOMPARE(quick->buttons().first()->child()->toolTip(), QStringLiteral("AT"));
    QTest::mouseClick(quick->buttons().first(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    QCOMPARE(messageOf(dialog), QStringLiteral("请先连接串口!"));
    closeAllDialogs(m_term.window.get());
    QCOMPARE(m_term.com->comState.sendCount, 0);
}

void TestPnlQuickButtons::quickEmptySlotOpensEditor()
{
    PnlQuickButtons *quick = m_term.panel->quickButtons();
    QTest::mouseClick(quick->buttons().at(3), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("快捷发送编辑"));
    QVERIFY(!dialog->button(QStringLiteral("delete")));
    auto *content = qobject_cast<DlgQuickCmdEdit *>(dialog->body());
    QVERIFY(content);
    QCOMPARE(content->nameRow()->text(), QString());
    QVERIFY(!content->isHex);
    content->nameRow()->setText(QStringLiteral("Reset"));
    content->sendRow()->setText(QStringLiteral("01 02"));
    click(content->hexButton());
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(3);
    QVERIFY(cmd->enable);
    QCOMPARE(cmd->name, QStringLiteral("Reset"));
    QCOMPARE(cmd->sendStr, QStringLiteral("01 02"));
    QVERIFY(cmd->isHex);
    QVERIFY(!cmd->addReturn);
    QCOMPARE(quick->buttons().at(3)->child()->toolTip(), QStringLiteral("Reset"));
    QVERIFY(TestFiles::read(QuickCmdManager::filePath()).contains("\"name\":\"Reset\""));
}

void TestPnlQuickButtons::quickEditAndDelete()
{
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(1);
    cmd->copy(QuickCmd(true, QStringLiteral("Q"), QStringLiteral("q"), false, false));
    PnlQuickButtons *quick = m_term.panel->quickButtons();
    quick->showQuickButtonList();
    // A right tap edits a defined command: "删除", OK, cancel.
    QTest::mouseClick(quick->buttons().at(1), Qt::RightButton);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->buttons().size(), 3);
    QTest::mouseClick(dialog->button(QStringLiteral("delete")), Qt::LeftButton);
    DialogOverlay *confirm = waitForDialog(m_term.window.get());
    QVERIFY(confirm);
    QCOMPARE(messageOf(confirm), QStringLiteral("确定删除快捷发送吗?"));
    QTest::mouseClick(confirm->button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    QVERIFY(cmd->enable);
    QTest::mouseClick(quick->buttons().at(1), Qt::RightButton);
    QVERIFY(waitForDialog(m_term.window.get()));
    QTest::mouseClick(DialogOverlay::openOn(m_term.window.get()).last()->button("delete"),
                      Qt::LeftButton);
    confirm = waitForDialog(m_term.window.get());
    QVERIFY(confirm);
    QTest::mouseClick(confirm->button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(!cmd->enable);
    QCOMPARE(cmd->name, QString());
    QCOMPARE(QuickCmdManager::instance().cmds.at(1), cmd);
    QCOMPARE(QuickCmdManager::instance().cmds.size(), 10);
}

void TestPnlQuickButtons::quickCmdCancelKeepsCommand()
{
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(0);
    cmd->copy(QuickCmd(true, QStringLiteral("N"), QStringLiteral("d"), false, false));
    m_term.panel->quickButtons()->editQuickCmd(cmd);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    auto *content = qobject_cast<DlgQuickCmdEdit *>(dialog->body());
    click(content->hexButton());
    QVERIFY(content->isHex);
    QCOMPARE(content->sendRow()->text(), QStringLiteral("d"));
    QTest::mouseClick(dialog->button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    QVERIFY(!cmd->isHex);
}

QTEST_MAIN(TestPnlQuickButtons)
#include "tst_pnl_quick_buttons.moc"
