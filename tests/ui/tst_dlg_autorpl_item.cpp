// The auto-reply rule dialog: the match-type drop-down, the option toggles and their
// conversions, the disabled fields, the script view with its help text and file button,
// the check appended to the replies, and the fields stored into the working rule on "确定".

#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_check_editor.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/show_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace UiSteps;

namespace {

const QColor blue = QColor::fromRgba(0xFF3C9CFF);
const QColor grey = QColor::fromRgba(0xFF9E9E9E);

} // namespace

// Each private slot is one Qt Test case, run in declaration order; cleanup runs after every case,
// so each case starts with no window, no fake file opener and no stored result.
class TestDlgAutorplItem : public QObject {
    Q_OBJECT

private slots:
    // Runs after each case, including failed ones, so state left by one case cannot leak into the
    // next.
    void cleanup();

    void newRuleDefaults();
    void typeLabelsInOrder();
    void initialLabel_data();
    void initialLabel();
    void receiveHexConvertsWhenTurnedOff();
    void sendHexConvertsWhenTurnedOff();
    void hexOffWithEmptyFieldStaysEmpty();
    void returnAndEchoToggles();
    void anyInputDisablesReceiveField();
    void scriptViewAndHelpText();
    void fileOpenFillsPath();
    void storedFieldsOnOk_data();
    void storedFieldsOnOk();
    void cancelStoresNoTexts();

private:
    // A rule dialog shown inside a window, as the list editor shows it.
    DlgAutorplItem *show(std::shared_ptr<AutoReply> rule);

    // Owns the host window; resetting it destroys the dialog shown inside it, which is how a case
    // closes one dialog before opening another.
    std::unique_ptr<QWidget> m_window;
    // Holds the key the dialog's close callback received, such as "ok" or "cancel"; it stays empty
    // until a button closes the dialog.
    std::optional<QString> m_result;
};

void TestDlgAutorplItem::cleanup()
{
    // Drops any fake opener installed by a case, so later cases do not reach a fake that captured
    // locals from a finished case.
    FilePicker::setOpener({});
    m_window.reset();
    // Flushes deferred deletions so widgets torn down by the window reset are gone before the next
    // case looks for dialogs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_result.reset();
}

// Builds a fresh 900 by 600 window, waits until it is exposed, opens the rule dialog over it with
// OK and cancel buttons, and returns the dialog body found over that window.
DlgAutorplItem *TestDlgAutorplItem::show(std::shared_ptr<AutoReply> rule)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 600);
    m_window->show();
    // A null return lets each case fail on its own QVERIFY(dlg) instead of crashing on a missing
    // dialog.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // The callback records the pressed button's key; cases then wait on m_result to know the
    // dialog has closed.
    ShowDialog::withContent(m_window.get(), {WHBtn::ok(), WHBtn::cancel()},
                            new DlgAutorplItem(std::move(rule)), QStringLiteral("编辑自动应答"),
                            [this](std::optional<QString> key) { m_result = key; });
    return bodyOf<DlgAutorplItem>(waitForDialog(m_window.get(), 1));
}

// A default-built rule shows the exact-match type, the plain view, two empty enabled fields and
// all four options off, each 32 by 32 with a 22-pixel icon.
void TestDlgAutorplItem::newRuleDefaults()
{
    DlgAutorplItem *dlg = show(std::make_shared<AutoReply>());
    QVERIFY(dlg);
    QCOMPARE(dlg->typeRow()->dropdown()->shownText(), QStringLiteral("完全匹配"));
    QCOMPARE(dlg->typeRow()->label()->text(), QStringLiteral("匹配关系:"));
    QVERIFY(dlg->plainView()->isVisible());
    QVERIFY(!dlg->scriptView()->isVisible());
    QCOMPARE(dlg->recvField()->text(), QString());
    QCOMPARE(dlg->sendField()->text(), QString());
    QVERIFY(dlg->recvField()->isEnabled());
    QVERIFY(dlg->sendField()->isEnabled());
    for (ItemIconBtn *option :
         {dlg->recvHexButton(), dlg->sendHexButton(), dlg->returnButton(), dlg->echoButton()}) {
        QCOMPARE(option->icon().color, grey);
        QCOMPARE(option->size(), QSize(32, 32));
        QCOMPARE(option->icon().size, 22);
    }
    QCOMPARE(dlg->recvHexButton()->icon().name, QStringLiteral("assets/hex.svg"));
    QCOMPARE(dlg->returnButton()->icon().name, QStringLiteral("assets/return.svg"));
    QCOMPARE(dlg->echoButton()->icon().name, QStringLiteral("assets/loop.svg"));
    // The send options sit below the send field, starting where the fields start.
    QCOMPARE(dlg->sendHexButton()->mapTo(dlg, QPoint()).x(),
             dlg->sendField()->mapTo(dlg, QPoint()).x());
    // Greater y means the send options sit below the send field.
    QVERIFY(dlg->sendHexButton()->mapTo(dlg, QPoint()).y() >
            dlg->sendField()->mapTo(dlg, QPoint()).y());
    // The dialog keeps a width of 600 inside the 900-wide window.
    QCOMPARE(dlg->width(), 600);
}

void TestDlgAutorplItem::typeLabelsInOrder()
{
    // Built without a window, because only the drop-down's item list is read.
    DlgAutorplItem dlg(std::make_shared<AutoReply>());
    QCOMPARE(dlg.typeRow()->dropdown()->items(),
             (QStringList{"任意输入", "完全匹配", "包头匹配", "包尾匹配", "包含数据", "JS脚本"}));
}

// Rows pair stored type values with the label shown; 7 is not among the listed values, and the
// dialog falls back to the any-input label for it.
void TestDlgAutorplItem::initialLabel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("exact") << 0 << "完全匹配";
    QTest::newRow("head") << 1 << "包头匹配";
    QTest::newRow("tail") << 2 << "包尾匹配";
    QTest::newRow("contains") << 3 << "包含数据";
    QTest::newRow("script") << 4 << "JS脚本";
    QTest::newRow("any") << 10 << "任意输入";
    QTest::newRow("unknown value") << 7 << "任意输入";
}

void TestDlgAutorplItem::initialLabel()
{
    QFETCH(int, type);
    QFETCH(QString, label);
    DlgAutorplItem dlg(std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(type)}));
    QCOMPARE(dlg.selectedLabel(), label);
    QCOMPARE(dlg.typeRow()->dropdown()->shownText(), label);
    // Only the script value, 4 here, opens the script view; every other value, including unknown
    // ones, opens the plain view.
    QCOMPARE(dlg.showsScript(), type == static_cast<int>(AutoReply::MatchType::Script));
}

void TestDlgAutorplItem::receiveHexConvertsWhenTurnedOff()
{
    // The receive match starts as hex text with the hex flag on, so its button shows blue.
    auto rule = std::make_shared<AutoReply>(
        AutoReply::Fields{.recvMatch = QStringLiteral("41 42"), .recvMatchHex = true});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    QCOMPARE(dlg->recvHexButton()->icon().color, blue);
    // Turning hex off converts the field text: the pairs 41 and 42 become the characters "AB".
    click(dlg->recvHexButton());
    QCOMPARE(dlg->recvField()->text(), QStringLiteral("AB"));
    // The flag is written to the rule at once, while texts wait for "确定".
    QVERIFY(!rule->recvMatchHex());
    QCOMPARE(dlg->recvHexButton()->icon().color, grey);
    // Turning it on again leaves the text as it stands.
    click(dlg->recvHexButton());
    QCOMPARE(dlg->recvField()->text(), QStringLiteral("AB"));
    QVERIFY(rule->recvMatchHex());
    QCOMPARE(dlg->recvHexButton()->icon().color, blue);
    // The send side is untouched.
    QVERIFY(!rule->sendHex());
}

void TestDlgAutorplItem::sendHexConvertsWhenTurnedOff()
{
    // Both sides start in hex so the case can show that one side's button leaves the other side's
    // text and flag alone.
    auto rule = std::make_shared<AutoReply>(AutoReply::Fields{.recvMatch = QStringLiteral("41 42"),
                                                              .recvMatchHex = true,
                                                              .sendStr = QStringLiteral("6f 6b"),
                                                              .sendHex = true});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    QCOMPARE(dlg->sendHexButton()->icon().color, blue);
    // Lower-case pairs convert too: "6f 6b" becomes "ok".
    click(dlg->sendHexButton());
    QCOMPARE(dlg->sendField()->text(), QStringLiteral("ok"));
    QVERIFY(!rule->sendHex());
    QCOMPARE(dlg->sendHexButton()->icon().color, grey);
    click(dlg->sendHexButton());
    QCOMPARE(dlg->sendField()->text(), QStringLiteral("ok"));
    QVERIFY(rule->sendHex());
    QCOMPARE(dlg->recvField()->text(), QStringLiteral("41 42"));
    QVERIFY(rule->recvMatchHex());
}

void TestDlgAutorplItem::hexOffWithEmptyFieldStaysEmpty()
{
    // Only the flags are set; neither side has any text.
    auto rule =
        std::make_shared<AutoReply>(AutoReply::Fields{.recvMatchHex = true, .sendHex = true});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    click(dlg->recvHexButton());
    click(dlg->sendHexButton());
    QCOMPARE(dlg->recvField()->text(), QString());
    QCOMPARE(dlg->sendField()->text(), QString());
    // An absent match stays absent while only the flag changes.
    QVERIFY(!rule->recvMatchBytes());
}

// Return and echo, like the hex options, change the rule as soon as they are clicked.
void TestDlgAutorplItem::returnAndEchoToggles()
{
    auto rule = std::make_shared<AutoReply>(
        AutoReply::Fields{.recvMatch = QStringLiteral("a"), .sendStr = QStringLiteral("b")});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    click(dlg->returnButton());
    QVERIFY(rule->sendReturn());
    QCOMPARE(dlg->returnButton()->icon().color, blue);
    click(dlg->echoButton());
    QVERIFY(rule->sendEcho());
    QCOMPARE(dlg->echoButton()->icon().color, blue);
    // Echo replies with the frame itself: the send text cannot be edited meanwhile.
    QVERIFY(!dlg->sendField()->isEnabled());
    // Echo disables only the send field; the receive field stays editable.
    QVERIFY(dlg->recvField()->isEnabled());
    click(dlg->echoButton());
    QVERIFY(!rule->sendEcho());
    QVERIFY(dlg->sendField()->isEnabled());
    click(dlg->returnButton());
    QVERIFY(!rule->sendReturn());
    QCOMPARE(dlg->returnButton()->icon().color, grey);
    // Turning echo on and off again keeps the send text as it was.
    QCOMPARE(dlg->sendField()->text(), QStringLiteral("b"));
}

// The receive field's enabled state is fixed by the rule's type when the dialog opens, not by a
// later type choice.
void TestDlgAutorplItem::anyInputDisablesReceiveField()
{
    DlgAutorplItem *dlg = show(
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Any}));
    QVERIFY(dlg);
    QVERIFY(!dlg->recvField()->isEnabled());
    // Choosing another type while the dialog is open does not enable it ...
    dlg->selectLabel(QStringLiteral("完全匹配"));
    QVERIFY(!dlg->recvField()->isEnabled());
    // Closes the first dialog before a second one opens over a new window.
    m_window.reset();
    // ... and choosing "任意输入" for another rule does not disable it.
    dlg = show(std::make_shared<AutoReply>(AutoReply::Fields{.recvMatch = QStringLiteral("x")}));
    QVERIFY(dlg);
    dlg->selectLabel(QStringLiteral("任意输入"));
    QVERIFY(dlg->recvField()->isEnabled());
}

void TestDlgAutorplItem::scriptViewAndHelpText()
{
    DlgAutorplItem *dlg =
        show(std::make_shared<AutoReply>(AutoReply::Fields{.recvMatch = QStringLiteral("kept")}));
    QVERIFY(dlg);
    // The type is picked through the drop-down as a user would; the view switch is then awaited,
    // since it may settle only after events run.
    QVERIFY(choose(dlg->typeRow()->dropdown(), QStringLiteral("JS脚本")));
    QTRY_VERIFY(dlg->scriptView()->isVisible());
    QVERIFY(!dlg->plainView()->isVisible());
    QCOMPARE(dlg->selectedLabel(), QStringLiteral("JS脚本"));
    // Hidden, not cleared.
    QCOMPARE(dlg->recvField()->text(), QStringLiteral("kept"));

    // The help text is split into lines and compared line by line.
    const QStringList lines = dlg->helpLabel()->text().split(QLatin1Char('\n'));
    const QStringList expected{
        "JS接口函数: function parse(recv)",
        "输入参数: recv类型为串口接收到的数据数组, 如: [0x01, 0x02]",
        "函数返回: 可以有2种类型",
        "    1.直接返回发送到串口的回复数据\uff0c类型数组",
        "    2.返回结构型数据{'rpl':[0x01, 0x02], 'log':\"xxxxxxx\"}",
        "        rpl--发送到串口的回复数据",
        "        log--保存到jsLog文件中",
        "校验函数 (返回数值): crc16modbus(数组), crc32(数组),",
        "    checksum(\"CRC-16/XMODEM\", 数组), 算法名见发送区的校验列表",
    };
    QCOMPARE(lines, expected);
    // Leading blanks per line: 0 for headings, 4 for entries, 8 for sub-entries; since the lines
    // equal the expected ones, which have no trailing blanks, length minus trimmed length counts
    // leading blanks only.
    const QList<int> blanks{0, 0, 0, 4, 4, 8, 8, 0, 4};
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype lead = lines.at(i).size() - lines.at(i).trimmed().size();
        QCOMPARE(int(lead), blanks.at(i));
    }
    QCOMPARE(lines.at(3).count(QChar(0xff0c)), 1);
    QCOMPARE(lines.join(QString()).count(QChar(0xff0c)), 1);
    // Plain text format keeps the brackets and quotes in the help shown as written.
    QCOMPARE(dlg->helpLabel()->textFormat(), Qt::PlainText);
    QVERIFY(dlg->helpLabel()->font().pixelSize() < 14);

    QCOMPARE(dlg->fileOpenButton()->icon().name, QStringLiteral("assets/file-open.svg"));
    QCOMPARE(dlg->fileOpenButton()->size(), QSize(32, 32));
    // The script path field matches the 32-pixel height of the file button beside it.
    QCOMPARE(dlg->scriptField()->height(), 32);
    // Back to a plain type.
    dlg->selectLabel(QStringLiteral("包含数据"));
    QVERIFY(dlg->plainView()->isVisible());
    QVERIFY(!dlg->scriptView()->isVisible());
}

void TestDlgAutorplItem::fileOpenFillsPath()
{
    // The fake opener records the mode and keeps the callback, so the case decides when a file is
    // chosen.
    std::optional<FilePicker::Mode> mode;
    FilePicker::Chosen pending;
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode m, FilePicker::Chosen chosen) {
        mode = m;
        pending = std::move(chosen);
    });
    auto rule = std::make_shared<AutoReply>(AutoReply::Fields{
        .matchType = AutoReply::MatchType::Script, .sendScriptFile = QStringLiteral("/old.js")});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    QCOMPARE(dlg->scriptField()->text(), QStringLiteral("/old.js"));
    click(dlg->fileOpenButton());
    QCOMPARE(mode, FilePicker::Mode::open);
    // Nothing changes until a file is chosen; a cancelled dialog never calls back.
    QCOMPARE(dlg->scriptField()->text(), QStringLiteral("/old.js"));
    // Calling the kept callback stands for the user picking a file.
    pending(QStringLiteral("/scripts/reply.js"));
    QCOMPARE(dlg->scriptField()->text(), QStringLiteral("/scripts/reply.js"));
    // Stored with the rule only on "确定".
    QCOMPARE(rule->sendScriptFile(), QStringLiteral("/old.js"));
    press(waitForDialog(m_window.get(), 1), QStringLiteral("ok"));
    // Waits because the close callback may run only after events are processed.
    QTRY_COMPARE(m_result, QStringLiteral("ok"));
    QCOMPARE(rule->sendScriptFile(), QStringLiteral("/scripts/reply.js"));
}

void TestDlgAutorplItem::storedFieldsOnOk_data()
{
    // Same label-to-value pairs as initialLabel, now read back from the stored rule; the any-input
    // label stores 10.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("type");
    QTest::newRow("exact") << "完全匹配" << 0;
    QTest::newRow("head") << "包头匹配" << 1;
    QTest::newRow("tail") << "包尾匹配" << 2;
    QTest::newRow("contains") << "包含数据" << 3;
    QTest::newRow("script") << "JS脚本" << 4;
    QTest::newRow("any") << "任意输入" << 10;
}

void TestDlgAutorplItem::storedFieldsOnOk()
{
    QFETCH(QString, label);
    QFETCH(int, type);
    auto rule = std::make_shared<AutoReply>(AutoReply::Fields{
        .recvMatch = QStringLiteral("old"), .recvMatchHex = true, .sendStr = QStringLiteral("o")});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    click(dlg->recvHexButton()); // hex off: "old" is no hex text, and stays as typed
    dlg->recvField()->setText(QStringLiteral("AB"));
    dlg->sendField()->setText(QStringLiteral("reply"));
    click(dlg->echoButton()); // the disabled send text is stored all the same
    dlg->scriptField()->setText(QStringLiteral("/s.js"));
    // The type is chosen after the edits, so every field is stored whatever the type, including
    // the script path for plain types and the send text for script rules.
    dlg->selectLabel(label);
    // The check is there for plain and script rules alike, below the fields.
    ItemCheckEditor *check = dlg->checkEditor();
    QVERIFY(check->isVisible());
    QVERIFY(check->mapTo(dlg, QPoint()).y() >
            (dlg->showsScript() ? dlg->scriptField() : dlg->sendField())->mapTo(dlg, QPoint()).y());
    QCOMPARE(check->algorithmList()->selected(), QStringLiteral("无"));
    QVERIFY(choose(check->algorithmList(), QStringLiteral("CRC-16/MODBUS")));
    QVERIFY(choose(check->orderList(), QStringLiteral("高字节在前")));
    // Waits until the skip-end field is enabled after the check is chosen.
    QTRY_VERIFY(check->skipEndField()->isEnabled());
    check->skipEndField()->clear();
    // Types "1" into the emptied field as key presses, so input handling runs as for a user.
    QTest::keyClicks(check->skipEndField(), QStringLiteral("1"));
    press(waitForDialog(m_window.get(), 1), QStringLiteral("ok"));
    QTRY_COMPARE(m_result, QStringLiteral("ok"));
    QCOMPARE(static_cast<int>(rule->matchType()), type);
    QCOMPARE(rule->recvMatch(), QStringLiteral("AB"));
    // With hex off, "AB" is stored as the byte values 65 and 66.
    QCOMPARE(rule->recvMatchBytes(), (QList<int>{65, 66}));
    QCOMPARE(rule->sendStr(), QStringLiteral("reply"));
    QVERIFY(rule->sendEcho());
    QCOMPARE(rule->sendScriptFile(), QStringLiteral("/s.js"));
    // The whole check is compared, so any field stored differently fails the case.
    QCOMPARE(rule->check(), (FrameCheck{QStringLiteral("CRC-16/MODBUS"), true, 0, 1}));
}

// Cancel discards every edit, including the type choice and the chosen check.
void TestDlgAutorplItem::cancelStoresNoTexts()
{
    auto rule =
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                                                      .recvMatch = QStringLiteral("old"),
                                                      .sendStr = QStringLiteral("o")});
    DlgAutorplItem *dlg = show(rule);
    QVERIFY(dlg);
    // Clearing the receive field on cancel must not clear the stored match.
    dlg->recvField()->setText(QString());
    dlg->sendField()->setText(QStringLiteral("new"));
    dlg->selectLabel(QStringLiteral("完全匹配"));
    QVERIFY(choose(dlg->checkEditor()->algorithmList(), QStringLiteral("CRC-32")));
    press(waitForDialog(m_window.get(), 1), QStringLiteral("cancel"));
    QTRY_COMPARE(m_result, QStringLiteral("cancel"));
    QCOMPARE(rule->matchType(), AutoReply::MatchType::Head);
    QCOMPARE(rule->recvMatch(), QStringLiteral("old"));
    QCOMPARE(rule->sendStr(), QStringLiteral("o"));
    // The CRC-32 choice is dropped; the rule keeps a default check.
    QCOMPARE(rule->check(), FrameCheck{});
}

// Creates the application object that the widgets and the event loop need, then runs every case.
QTEST_MAIN(TestDlgAutorplItem)
#include "tst_dlg_autorpl_item.moc"
