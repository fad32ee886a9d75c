// Choosing checks in the window: the send side's check button and its dialog (the send box's
// check with its byte order and range, the receive check, auto-reply only for frames whose check
// matches), stored in the port list; the controls that do not apply to a choice greyed; the
// quick command dialog's check, stored with the command; and a send box whose check cannot be
// made keeping its text.

#include "support/terminal_window.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_check_edit.h"
#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "ui/items/item_check_editor.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace UiSteps;

// One data directory serves the whole run. Managers and the terminal with its closed port are
// rebuilt for each test.
class TestCheckOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendSideCheckDialog();
    void cancelKeepsTheChecks();
    void controlsThatDoNotApply();
    void unknownNameIsKept();
    void quickCommandCheck();
    void enterKeepsTextWhenTheCheckCannotBeMade();

private:
    DlgCheckEdit *openCheckDialog(DialogOverlay **dialog);

    // Checked once in initTestCase. Every test's init points the data files at this same path.
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    TerminalWindow m_term;
};

void TestCheckOptions::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestCheckOptions::init()
{
    // Managers come first, then the data directory, then the port, so the terminal opens against
    // this test's files.
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    QVERIFY(m_term.openClosedPort());
}

void TestCheckOptions::cleanup()
{
    // Open dialogs are closed before the terminal and the managers go away.
    closeAllDialogs(m_term.window.get());
    m_term.close();
    m_managers.reset();
}

// Opens the check dialog from the send side's check button. It hands back the overlay through
// dialog so callers can press its buttons, and returns the body, or null if the body is not a
// DlgCheckEdit.
DlgCheckEdit *TestCheckOptions::openCheckDialog(DialogOverlay **dialog)
{
    click(m_term.panel->sendSide()->checkButton());
    *dialog = waitForDialog(m_term.window.get());
    return bodyOf<DlgCheckEdit>(*dialog);
}

void TestCheckOptions::sendSideCheckDialog()
{
    PnlComSend *send = m_term.panel->sendSide();
    // With no check set, the tooltip names none, the icon is grey and the label beside it is
    // empty.
    QCOMPARE(send->checkButton()->toolTipMsg(), QStringLiteral("校验: 无"));
    QCOMPARE(send->checkButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    QCOMPARE(send->checkLabel()->text(), QString());

    DialogOverlay *dialog = nullptr;
    DlgCheckEdit *content = openCheckDialog(&dialog);
    QVERIFY(content);
    QCOMPARE(dialog->title(), QStringLiteral("校验"));
    ItemCheckEditor *sendEditor = content->sendEditor();
    QCOMPARE(sendEditor->algorithmList()->selected(), QStringLiteral("无"));
    // Only the first three entries are compared; the full algorithm list is not fixed here.
    QCOMPARE(sendEditor->algorithmList()->items().mid(0, 3),
             (QStringList{"无", "SUM8", "SUM8-NEG"}));
    QVERIFY(choose(sendEditor->algorithmList(), QStringLiteral("CRC-16/XMODEM")));
    QVERIFY(choose(sendEditor->orderList(), QStringLiteral("高字节在前")));
    // The range opens once a check is chosen.
    QTRY_VERIFY(sendEditor->fromField()->isEnabled());
    sendEditor->fromField()->clear();
    QTest::keyClicks(sendEditor->fromField(), QStringLiteral("2"));
    // Only whole numbers from 0 go in.
    sendEditor->skipEndField()->clear();
    QTest::keyClicks(sendEditor->skipEndField(), QStringLiteral("-1x"));
    // Typing "-1x" leaves "1", so the minus sign and the letter are refused and only digits go in.
    QCOMPARE(sendEditor->skipEndField()->text(), QStringLiteral("1"));
    QVERIFY(choose(content->recvEditor()->algorithmList(), QStringLiteral("CRC-16/MODBUS")));
    QVERIFY(choose(content->checkedOnlyRow()->dropdown(), QStringLiteral("开")));
    // The receive editor has no range field at all, so its check keeps from 0 and skip 0.
    QVERIFY(!content->recvEditor()->fromField());
    QVERIFY(press(dialog, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_term.window.get()));

    const ComOptions &options = m_term.com->options;
    // As the tooltip and the stored keys show, the fields are the name, the high-byte-first flag,
    // the start byte and the bytes skipped at the end.
    QCOMPARE(options.sendCheck, (FrameCheck{QStringLiteral("CRC-16/XMODEM"), true, 2, 1}));
    QCOMPARE(options.recvCheck, (FrameCheck{QStringLiteral("CRC-16/MODBUS"), false, 0, 0}));
    QVERIFY(options.autoReplyCheckedOnly);
    QCOMPARE(send->checkLabel()->text(), QStringLiteral("CRC-16/XMODEM"));
    // Once a check is set, the icon takes the main colour instead of grey.
    QCOMPARE(send->checkButton()->icon().color, MColor::main());
    QCOMPARE(send->checkButton()->toolTipMsg(),
             QStringLiteral("校验: CRC-16/XMODEM, 高字节在前, 从字节 2, 末尾除去 1 字节"));
    const QByteArray saved =
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    // A raw byte search, so key order and compact spacing both matter. The file content is printed
    // if the check fails.
    QVERIFY2(saved.contains(R"("chk":"CRC-16/XMODEM","chkBE":true,"chkFrom":2,"chkSkipEnd":1,)"
                            R"("rchk":"CRC-16/MODBUS","rchkBE":false,"arChkOnly":true)"),
             saved.constData());

    // The dialog opens on what is set.
    content = openCheckDialog(&dialog);
    // Reopening the dialog shows what was stored, not the dialog's defaults.
    QCOMPARE(content->sendEditor()->check(), options.sendCheck);
    QCOMPARE(content->recvEditor()->check(), options.recvCheck);
    QCOMPARE(content->checkedOnlyRow()->dropdown()->selected(), QStringLiteral("开"));
}

void TestCheckOptions::cancelKeepsTheChecks()
{
    // Set directly, so the test can show that cancelling leaves a non-default check in place.
    m_term.com->options.sendCheck = FrameCheck{QStringLiteral("CRC-32")};
    DialogOverlay *dialog = nullptr;
    DlgCheckEdit *content = openCheckDialog(&dialog);
    QVERIFY(choose(content->sendEditor()->algorithmList(), QStringLiteral("无")));
    QVERIFY(choose(content->recvEditor()->algorithmList(), QStringLiteral("SUM8")));
    QVERIFY(press(dialog, QStringLiteral("cancel")));
    QVERIFY(waitForNoDialog(m_term.window.get()));
    // Cancelling undoes both dropdown changes: the send check stays CRC-32 and the receive check
    // stays default.
    QCOMPARE(m_term.com->options.sendCheck, FrameCheck{QStringLiteral("CRC-32")});
    QCOMPARE(m_term.com->options.recvCheck, FrameCheck{});
}

void TestCheckOptions::controlsThatDoNotApply()
{
    // The editor is built on its own, outside any dialog, starting from an empty check.
    ItemCheckEditor editor(FrameCheck{}, true, 80);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // No check: neither order nor range.
    QVERIFY(!editor.orderList()->isEnabled());
    QVERIFY(!editor.fromField()->isEnabled());
    QVERIFY(choose(editor.algorithmList(), QStringLiteral("CRC-8/SMBUS")));
    QTRY_VERIFY(editor.fromField()->isEnabled());
    // One byte has no order.
    QVERIFY(!editor.orderList()->isEnabled());
    QVERIFY(choose(editor.algorithmList(), QStringLiteral("CRC-32C")));
    QTRY_VERIFY(editor.orderList()->isEnabled());
    // With nothing but the name changed, check() gives the name with default order and range.
    QCOMPARE(editor.check(), FrameCheck{QStringLiteral("CRC-32C")});
    // Going back to none greys the order again and resets the check to its default.
    QVERIFY(choose(editor.algorithmList(), QStringLiteral("无")));
    QTRY_VERIFY(!editor.orderList()->isEnabled());
    QCOMPARE(editor.check(), FrameCheck{});
}

void TestCheckOptions::unknownNameIsKept()
{
    // A name from a later version: offered, shown, and given back unchanged.
    const FrameCheck later{QStringLiteral("CRC-64/XZ"), true, 1, 0};
    ItemCheckEditor editor(later, true, 80);
    QCOMPARE(editor.algorithmList()->selected(), QStringLiteral("CRC-64/XZ"));
    // An unknown name is put into the list at index 1, right after the entry for no check, so it
    // can be shown and chosen.
    QCOMPARE(editor.algorithmList()->items().at(1), QStringLiteral("CRC-64/XZ"));
    QVERIFY(editor.orderList()->isEnabled());
    // The editor gives the unknown check back field for field, order and range included.
    QCOMPARE(editor.check(), later);
}

void TestCheckOptions::quickCommandCheck()
{
    PnlQuickButtons *quick = m_term.panel->quickButtons();
    // A left click on the third quick button, an empty slot, opens the command editor with no
    // check.
    QTest::mouseClick(quick->buttons().at(2), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    auto *content = bodyOf<DlgQuickCmdEdit>(dialog);
    QVERIFY(content);
    QCOMPARE(content->checkEditor()->check(), FrameCheck{});
    content->nameRow()->setText(QStringLiteral("read"));
    content->sendRow()->setText(QStringLiteral("01 03 00 00 00 0A"));
    click(content->hexButton());
    QVERIFY(choose(content->checkEditor()->algorithmList(), QStringLiteral("CRC-16/MODBUS")));
    QVERIFY(press(dialog, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_term.window.get()));
    // The command at index 2 belongs to the third button clicked above.
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(2);
    QCOMPARE(cmd->check, FrameCheck{QStringLiteral("CRC-16/MODBUS")});
    // The check keys are stored with the command, after its other fields, in this order.
    QVERIFY(TestFiles::read(QuickCmdManager::filePath())
                .contains(R"("name":"read","sendStr":"01 03 00 00 00 0A","isHex":true,)"
                          R"("addReturn":false,"chk":"CRC-16/MODBUS","chkBE":false,)"
                          R"("chkFrom":0,"chkSkipEnd":0})"));

    // Editing again shows it; the range typed in goes into the command.
    QTest::mouseClick(quick->buttons().at(2), Qt::RightButton);
    dialog = waitForDialog(m_term.window.get());
    content = bodyOf<DlgQuickCmdEdit>(dialog);
    QCOMPARE(content->checkEditor()->algorithmList()->selected(), QStringLiteral("CRC-16/MODBUS"));
    content->checkEditor()->fromField()->setText(QStringLiteral("1"));
    QVERIFY(press(dialog, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_term.window.get()));
    // Only the range start changed; the name and order stay as stored.
    QCOMPARE(cmd->check, (FrameCheck{QStringLiteral("CRC-16/MODBUS"), false, 1, 0}));
}

void TestCheckOptions::enterKeepsTextWhenTheCheckCannotBeMade()
{
    // SUM8 from byte 5 on the two-byte text "ab" gives a range that starts past the text's end, so
    // no check can be made.
    m_term.com->options.sendCheck = FrameCheck{QStringLiteral("SUM8"), false, 5};
    PnlComSend *send = m_term.panel->sendSide();
    send->sendBox()->setText(QStringLiteral("ab"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendBox()->text(), QStringLiteral("ab"));
    // Nothing is sent: the text stays in the box and the history stays empty.
    QVERIFY(send->sendHistory().isEmpty());
    // The port's work notes it.
    QTRY_VERIFY(m_term.com->recvText().contains(QStringLiteral("*** 未发送: 校验范围")));
    // With a range the text fills, it goes (the port is closed: nothing leaves it) and the
    // box empties as ever.
    m_term.com->options.sendCheck.from = 1;
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendBox()->text(), QString());
    QCOMPARE(send->sendHistory(), QStringList{QStringLiteral("ab")});
}

QTEST_MAIN(TestCheckOptions)
#include "tst_check_options.moc"
