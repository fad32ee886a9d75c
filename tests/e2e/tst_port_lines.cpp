// Port lines in the window, on virtual serial ports: the settings dialog lists the system's
// ports with their devices and takes the flow control, the DTR and RTS levels and the
// reconnect switch into the entry and its file; the terminal toolbar's DTR and RTS toggles,
// break button, modem lights and error count on an open port; the card while the entry
// waits for its lost device.

#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/items/item_com_card.h"
#include "ui/items/item_line_bar.h"
#include "ui/items/item_line_pill.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_right.h"
#include "ui/show_com.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/show_dialog.h"
#include "vl_lib/ui/wh_btn.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <sys/ioctl.h>

using namespace UiSteps;
using Json = nlohmann::ordered_json;

// Runs the real main window against two virtual ports. The ports and the temporary directory last
// for the whole run. init() builds a fresh manager set, config path and window for each test
// function, and cleanup() tears them down again.
class TestPortLines : public QObject {
    Q_OBJECT

private slots:
    // Creates the two virtual ports once, and makes the mdata folder inside the temporary
    // directory that init() later sets as the work path.
    void initTestCase();
    void init();
    void cleanup();

    void dialogListsDevices();
    void vanishedPortIsNotOfferedAgain();
    void dialogLineChoices_data();
    void dialogLineChoices();
    void dialogTextChoices();
    void toolbarTogglesAndBreak();
    void toolbarLightsAndErrors();
    void ownedLineIsInactive();
    void cardWhileWaiting();

private:
    std::shared_ptr<Com> addEntry(int port, const ComOptions &settings = {});
    PageMain *page() const { return m_app->home(); }
    ItemComCard *cardOf(const std::shared_ptr<Com> &com) const;
    // Opens the entry's port from its card and its tab; the panel shown.
    PnlCom *openTerminal(const std::shared_ptr<Com> &com);
    DlgComEdit *openSetup(const std::shared_ptr<Com> &com, DialogOverlay **overlay);
    static void press(ItemLinePill *pill);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<MyApp> m_app;
};

void TestPortLines::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mdata")));
}

void TestPortLines::init()
{
    // Any port whose peer an earlier test closed (peerFd below zero) is plugged in again, so every
    // test starts with both devices present.
    QString error;
    for (int i = 0; i < m_ports.count(); ++i) {
        if (m_ports.peerFd(i) < 0)
            QVERIFY2(m_ports.replug(i, &error), qPrintable(error));
    }
    // Made last to first: the newest entry is listed first, so they list in order.
    QVERIFY2(m_ports.setUsbDevice(1, std::nullopt, &error), qPrintable(error));
    // Port 0 gets a default USB device description and port 1 gets none. dialogListsDevices relies
    // on this to see device fields in ttyV0's text and only the bare name for ttyV1.
    QVERIFY2(m_ports.setUsbDevice(0, VirtualPorts::UsbDevice(), &error), qPrintable(error));
    // The manager set is built anew for each test and reset at the end of cleanup(), so entries
    // from one test do not carry into the next.
    m_managers.emplace();
    MConfig::instance().workPath = m_dir.path();
    ComManager::instance().startTimer();
    // Pending saves from the previous test finish before the list file is removed. Otherwise a
    // late write could bring the file back and leak old entries into this test.
    TestFiles::waitForSaves();
    QFile::remove(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    // The window must be exposed before any QTest click, or the clicks would not reach its
    // widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
}

// Teardown order: close dialogs, destroy the window, flush deferred deletes, disconnect every
// remaining entry so no port stays open, and only then drop the managers.
void TestPortLines::cleanup()
{
    closeAllDialogs(m_app.get());
    m_app.reset();
    // Widgets scheduled with deleteLater are destroyed here, while the entries and managers they
    // refer to still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    m_managers.reset();
}

// Builds an entry on the given virtual port with the manager's services and adds it. It then
// refreshes the list pane and waits for layout, so the card exists and has geometry before a
// caller clicks it.
std::shared_ptr<Com> TestPortLines::addEntry(int port, const ComOptions &settings)
{
    auto com = std::make_shared<Com>(VirtualPorts::portName(port), settings,
                                     ComManager::instance().services());
    ComManager::instance().addCom(com);
    page()->listPane()->refresh();
    waitForLayout(page()->listPane());
    return com;
}

// Linear search over the list pane's cards that returns nullptr when no card matches. Callers
// dereference the result directly, so the entry must already have been added with addEntry().
ItemComCard *TestPortLines::cardOf(const std::shared_ptr<Com> &com) const
{
    for (ItemComCard *card : page()->listPane()->cards()) {
        if (card->com() == com)
            return card;
    }
    return nullptr;
}

// Opening takes two steps: the card's connect button opens the port, then a tap on the card brings
// its panel into the right pane. The result is nullptr if the connection or the panel does not
// appear within QTest::qWaitFor's default timeout.
PnlCom *TestPortLines::openTerminal(const std::shared_ptr<Com> &com)
{
    ItemComCard *card = cardOf(com);
    click(card->connectButton());
    if (!QTest::qWaitFor([&] { return com->isConnected(); }))
        return nullptr;
    tap(card);
    auto *right = qobject_cast<PnlRight *>(page()->rightPane());
    PnlCom *panel = nullptr;
    const bool visible = QTest::qWaitFor([&] {
        // The shown list is scanned again on every poll, because the panel appears only after the
        // tap has been handled.
        for (const ShowCom &shown : right->showComs()) {
            if (shown.com == com)
                panel = shown.panel;
        }
        return panel && panel->isVisible();
    });
    return visible ? panel : nullptr;
}

// Clicks the card's settings button and waits for the overlay. The overlay is returned through the
// out-parameter so the caller can press its buttons. The result is nullptr if no dialog appears or
// its body is not a DlgComEdit.
DlgComEdit *TestPortLines::openSetup(const std::shared_ptr<Com> &com, DialogOverlay **overlay)
{
    click(cardOf(com)->setupButton());
    *overlay = waitForDialog(m_app.get());
    return *overlay ? qobject_cast<DlgComEdit *>((*overlay)->body()) : nullptr;
}

// A plain left click at the pill's centre, which is QTest::mouseClick's default position.
void TestPortLines::press(ItemLinePill *pill)
{
    QTest::mouseClick(pill, Qt::LeftButton);
}

void TestPortLines::dialogListsDevices()
{
    // The entry is on port 1, so the dialog starts on ttyV1 while port 0 is the one with a device
    // description.
    const auto com = addEntry(1);
    DialogOverlay *overlay = nullptr;
    DlgComEdit *dlg = openSetup(com, &overlay);
    QVERIFY(dlg);
    // sysComList holds the full port names and sysComTexts the texts shown for them, in the same
    // order.
    QCOMPARE(dlg->sysComList(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QCOMPARE(dlg->sysComTexts(),
             (QStringList{"ttyV0  FT232R USB UART  FTDI  0403:6001  A50285BI", "ttyV1"}));
    ItemDropdownButton *ports = dlg->portRow()->dropdown();
    QCOMPARE(ports->shownText(), QStringLiteral("ttyV1"));
    // The open list shows the device texts and is wide enough for them.
    ports->showPopup();
    QListWidget *list = ports->popupList();
    // rowOfItem converts an item index into a list row, because the popup list also holds non-item
    // rows such as the divider counted in vanishedPortIsNotOfferedAgain.
    QCOMPARE(list->item(ItemDropdownButton::rowOfItem(0))->text(), dlg->sysComTexts().at(0));
    QVERIFY(list->window()->width() >=
            QFontMetrics(ports->options().textStyle.font()).horizontalAdvance(dlg->sysComTexts().at(0)));
    ports->hidePopup();
    // What is chosen and stored is the port name.
    QVERIFY(choose(ports, VirtualPorts::portName(0)));
    // The choice reaches the dialog's working copy through the event loop, hence the retrying
    // compare.
    QTRY_COMPARE(dlg->com->com(), VirtualPorts::portName(0));
    // After the choice the button shows port 0's device text, while com() holds only the port
    // name.
    QCOMPARE(ports->shownText(), dlg->sysComTexts().at(0));
    QVERIFY(UiSteps::press(overlay, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_app.get()));
    QCOMPARE(com->com(), VirtualPorts::portName(0));
    const Json saved = Json::parse(
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))).toStdString());
    QCOMPARE(saved[0]["com"].get<std::string>(), VirtualPorts::portName(0).toStdString());
}

void TestPortLines::vanishedPortIsNotOfferedAgain()
{
    const auto com = addEntry(0);
    {
        DialogOverlay *overlay = nullptr;
        DlgComEdit *dlg = openSetup(com, &overlay);
        QVERIFY(dlg);
        QVERIFY(dlg->sysComList().contains(VirtualPorts::portName(1)));
        // Unplugged while the dialog is open: the list stays as it was taken.
        m_ports.closePeer(1);
        dlg->portRow()->dropdown()->showPopup();
        // Port 1 is already unplugged, yet the popup still holds both rows plus the divider, taken
        // when the dialog opened.
        QCOMPARE(dlg->portRow()->dropdown()->popupList()->count(), 3); // two rows, one divider
        dlg->portRow()->dropdown()->hidePopup();
        QVERIFY(UiSteps::press(overlay, QStringLiteral("cancel")));
        QVERIFY(waitForNoDialog(m_app.get()));
    }
    // Opening the dialog again takes a new snapshot, which now lists only port 0.
    DialogOverlay *overlay = nullptr;
    DlgComEdit *dlg = openSetup(com, &overlay);
    QVERIFY(dlg);
    QCOMPARE(dlg->sysComList(), QStringList{VirtualPorts::portName(0)});
    QVERIFY(UiSteps::press(overlay, QStringLiteral("cancel")));
}

// Each row gives the flow, DTR, RTS and reconnect texts to choose, then the FlowControl value
// expected afterwards: none 0, RTS/CTS 1, XON/XOFF 2, DTR/DSR 3.
void TestPortLines::dialogLineChoices_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("dtr");
    QTest::addColumn<QString>("rts");
    QTest::addColumn<QString>("reconnect");
    QTest::addColumn<int>("flowValue");
    QTest::newRow("RTS/CTS, DTR off") << "RTS/CTS" << "关" << "开" << "开" << 1;
    QTest::newRow("XON/XOFF, no reconnect") << "XON/XOFF" << "开" << "关" << "关" << 2;
    QTest::newRow("DTR/DSR") << "DTR/DSR" << "关" << "关" << "开" << 3;
    QTest::newRow("none") << "无" << "开" << "开" << "开" << 0;
}

void TestPortLines::dialogLineChoices()
{
    QFETCH(QString, flow);
    QFETCH(QString, dtr);
    QFETCH(QString, rts);
    QFETCH(QString, reconnect);
    QFETCH(int, flowValue);
    // From an entry with other values, so that every choice is a change.
    ComOptions start;
    // For flowValue 0 the entry starts at XonXoff, otherwise at None. Each bool starts as the
    // opposite of the row's choice, so for row "none" DTR, RTS and reconnect all start off.
    start.line.flow = flowValue == 0 ? FlowControl::XonXoff : FlowControl::None;
    start.line.dtr = dtr != QStringLiteral("开");
    start.line.rts = rts != QStringLiteral("开");
    start.reconnect = reconnect != QStringLiteral("开");
    const auto com = addEntry(1, start);
    DialogOverlay *overlay = nullptr;
    DlgComEdit *dlg = openSetup(com, &overlay);
    QVERIFY(dlg);
    QVERIFY(choose(dlg->flowRow()->dropdown(), flow));
    QVERIFY(choose(dlg->dtrRow()->dropdown(), dtr));
    QVERIFY(choose(dlg->rtsRow()->dropdown(), rts));
    QVERIFY(choose(dlg->reconnectRow()->dropdown(), reconnect));
    // The reconnect choice is made last. Once it shows in the working copy, the earlier choices
    // have also been taken.
    QTRY_COMPARE(dlg->com->options.reconnect, reconnect == QStringLiteral("开"));
    QTRY_COMPARE(dlg->reconnectRow()->dropdown()->shownText(), reconnect);
    // Nothing reaches the live entry before "ok".
    QCOMPARE(com->options.line.flow, start.line.flow);
    QVERIFY(UiSteps::press(overlay, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_app.get()));
    // After ok the live entry carries the copy's values; flow is compared as its integer value.
    QCOMPARE(int(com->options.line.flow), flowValue);
    QCOMPARE(com->options.line.dtr, dtr == QStringLiteral("开"));
    QCOMPARE(com->options.line.rts, rts == QStringLiteral("开"));
    QCOMPARE(com->options.reconnect, reconnect == QStringLiteral("开"));
    // Saved after the keys that were there before, in their order.
    const Json saved = Json::parse(
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))).toStdString());
    QStringList keys;
    // Json is ordered_json, so items() walks the keys in file order rather than sorted.
    for (const auto &item : saved[0].items())
        keys.append(QString::fromStdString(item.key()));
    // Only keys from "arl" onward are checked. If "arl" were missing, indexOf would give -1, mid
    // would return every key, and the compare would fail.
    QCOMPARE(keys.mid(keys.indexOf(QStringLiteral("arl"))),
             (QStringList{"arl", "flow", "dtr", "rts", "reconn", "enc", "ansi", "ansistrip",
                          "ctrlvis", "eol", "chk", "chkBE", "chkFrom", "chkSkipEnd", "rchk",
                          "rchkBE", "arChkOnly"}));
    QCOMPARE(saved[0]["flow"].get<int>(), flowValue);
    QCOMPARE(saved[0]["dtr"].get<bool>(), dtr == QStringLiteral("开"));
    QCOMPARE(saved[0]["rts"].get<bool>(), rts == QStringLiteral("开"));
    QCOMPARE(saved[0]["reconn"].get<bool>(), reconnect == QStringLiteral("开"));
    // The port opens with them.
    QVERIFY(com->doConnect());
    // DTR is expected up when it was chosen on, or when flow is DTR/DSR. The "DTR/DSR" row chooses
    // DTR off, yet it expects the line up.
    QCOMPARE(bool(m_ports.modemLines(1) & TIOCM_DTR), dtr == QStringLiteral("开") || flowValue == 3);
    com->doDisconnect();
}

void TestPortLines::dialogTextChoices()
{
    // A default ComOptions gives the text settings a new entry starts with.
    const auto com = addEntry(1, ComOptions());
    DialogOverlay *overlay = nullptr;
    DlgComEdit *dlg = openSetup(com, &overlay);
    QVERIFY(dlg);
    // A new entry: bytes, ANSI colours on, control characters hidden, escapes kept.
    QCOMPARE(dlg->encodingRow()->dropdown()->shownText(), QStringLiteral("字节"));
    QCOMPARE(dlg->ansiRow()->dropdown()->shownText(), QStringLiteral("开"));
    QCOMPARE(dlg->ctrlRow()->dropdown()->shownText(), QStringLiteral("关"));
    QCOMPARE(dlg->ansiStripRow()->dropdown()->shownText(), QStringLiteral("保留"));
    QVERIFY(choose(dlg->encodingRow()->dropdown(), QStringLiteral("GB18030")));
    QVERIFY(choose(dlg->ansiRow()->dropdown(), QStringLiteral("关")));
    QVERIFY(choose(dlg->ctrlRow()->dropdown(), QStringLiteral("开")));
    QVERIFY(choose(dlg->ansiStripRow()->dropdown(), QStringLiteral("去掉")));
    // The choices are taken from the event loop, in order.
    QTRY_VERIFY(dlg->com->options.ansiStrip);
    QCOMPARE(dlg->com->options.encoding, TextEncoding::Gb18030);
    // Before ok the live entry still uses bytes, although the copy already says GB18030.
    QCOMPARE(com->options.encoding, TextEncoding::Bytes);
    QVERIFY(UiSteps::press(overlay, QStringLiteral("ok")));
    QVERIFY(waitForNoDialog(m_app.get()));
    QCOMPARE(com->options.encoding, TextEncoding::Gb18030);
    QVERIFY(!com->options.ansi);
    QVERIFY(com->options.ctrlVisible);
    QVERIFY(com->options.ansiStrip);
    const Json saved = Json::parse(
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))).toStdString());
    QCOMPARE(saved[0]["enc"].get<std::string>(), "gb18030");
    QCOMPARE(saved[0]["ansi"].get<bool>(), false);
    QCOMPARE(saved[0]["ctrlvis"].get<bool>(), true);
    QCOMPARE(saved[0]["ansistrip"].get<bool>(), true);
    // The line ending is not chosen here, so the saved "lf" is the entry's default.
    QCOMPARE(saved[0]["eol"].get<std::string>(), "lf");
    // The text sent now goes out in GB18030.
    QVERIFY(com->doConnect());
    // doSend's result is compared with the byte count the peer then reads: one character becomes
    // two bytes in GB18030.
    QCOMPARE(com->doSend(QStringLiteral("温")), 2);
    QCOMPARE(m_ports.collectPeer(1, 2), QByteArray("\xCE\xC2"));
    com->doDisconnect();
}

void TestPortLines::toolbarTogglesAndBreak()
{
    const auto com = addEntry(0);
    // Closed: the bar is there, dark and inert.
    tap(cardOf(com));
    // Tapping a closed entry's card still brings its panel into the right pane.
    QTRY_VERIFY(qobject_cast<PnlRight *>(page()->rightPane())->showComs().size() == 1);
    ItemLineBar *closedBar =
        qobject_cast<PnlRight *>(page()->rightPane())->showComs().first().panel->lineBar();
    QVERIFY(!closedBar->dtrToggle()->isActive() && !closedBar->dtrToggle()->isLit());
    QVERIFY(!closedBar->breakButton()->isActive());
    press(closedBar->breakButton());
    // A press on the inert break button starts no break on the port.
    QCOMPARE(m_ports.breakState(0).count, 0);

    PnlCom *panel = openTerminal(com);
    QVERIFY(panel);
    ItemLineBar *bar = panel->lineBar();
    // Connecting keeps the same panel, so the toolbar object is the same one seen while closed.
    QCOMPARE(bar, closedBar);
    // Line states arrive after the port opens, hence the retry.
    QTRY_VERIFY(bar->dtrToggle()->isActive() && bar->dtrToggle()->isLit());
    QVERIFY(bar->rtsToggle()->isActive() && bar->rtsToggle()->isLit());
    QVERIFY(m_ports.modemLines(0) & TIOCM_DTR);

    // Each change is done on the port's thread: settle() waits for it.
    press(bar->dtrToggle());
    com->settle();
    QVERIFY(!(m_ports.modemLines(0) & TIOCM_DTR));
    QVERIFY(!bar->dtrToggle()->isLit());
    // The tooltip follows the new state and names the action a further press would take.
    QCOMPARE(bar->dtrToggle()->toolTip(), QStringLiteral("DTR: 关, 点击打开"));
    press(bar->rtsToggle());
    com->settle();
    QVERIFY(!(m_ports.modemLines(0) & TIOCM_RTS));
    // A second DTR press raises the line again.
    press(bar->dtrToggle());
    com->settle();
    QVERIFY(m_ports.modemLines(0) & TIOCM_DTR);
    QVERIFY(bar->dtrToggle()->isLit());

    // Break: held at once, the window goes on, and it ends by itself.
    press(bar->breakButton());
    com->settle();
    QVERIFY(m_ports.breakState(0).on);
    QVERIFY(bar->breakButton()->isLit());
    QTRY_VERIFY(!m_ports.breakState(0).on);
    QTRY_VERIFY(!bar->breakButton()->isLit());

    // Closed from the card: dark and inert again.
    click(cardOf(com)->connectButton());
    // Disconnect makes the toggles inert asynchronously, so this is waited for.
    QTRY_VERIFY(!bar->dtrToggle()->isActive());
    QVERIFY(!bar->dtrToggle()->isLit());
}

void TestPortLines::toolbarLightsAndErrors()
{
    // CTS is raised before the entry exists, so it is already up when the port opens.
    m_ports.setModemInputs(0, TIOCM_CTS);
    const auto com = addEntry(0);
    PnlCom *panel = openTerminal(com);
    QVERIFY(panel);
    ItemLineBar *bar = panel->lineBar();
    auto lit = [bar] {
        QList<bool> on;
        for (int i = 0; i < 4; ++i)
            on.append(bar->inputLight(i)->isLit());
        return on;
    };
    // The lights are in the order CTS, DSR, CD, RI. CTS alone lights index 0, and DSR|CD|RI lights
    // indexes 1 to 3.
    QTRY_COMPARE(lit(), (QList<bool>{true, false, false, false}));
    m_ports.setModemInputs(0, TIOCM_DSR | TIOCM_CD | TIOCM_RI);
    QTRY_COMPARE(lit(), (QList<bool>{false, true, true, true}));
    QCOMPARE(bar->inputLight(1)->toolTip(), QStringLiteral("DSR: 数据设备就绪"));
    // The driver keeps no counts: no error count is shown.
    QVERIFY(bar->errorLabel()->isHidden());
    click(cardOf(com)->connectButton());
    // Closing the port turns every input light off, whatever the inputs are.
    QTRY_COMPARE(lit(), (QList<bool>{false, false, false, false}));

    // A driver with counts: shown from connect on, with the note in the view.
    m_ports.setLineErrors(0, 4, 0, 0, 0, 0);
    click(cardOf(com)->connectButton());
    QTRY_VERIFY(com->isConnected());
    QTRY_VERIFY(bar->errorLabel()->isVisible());
    // The count starts at 0 on connect, even though the driver's counts were set while the port
    // was closed.
    QCOMPARE(bar->errorLabel()->text(), QStringLiteral("错误 0"));
    m_ports.setLineErrors(0, 4, 0, 3, 0, 0);
    // Raising one count to 3 updates the label, and the tooltip and the receive view report the
    // same count.
    QTRY_COMPARE(bar->errorLabel()->text(), QStringLiteral("错误 3"));
    QVERIFY(bar->errorLabel()->toolTip().contains(QStringLiteral("溢出: 3")));
    QTRY_VERIFY(panel->recvController().text().contains(
        QStringLiteral("*** 线路错误(自连接起): 溢出 3 ***")));
}

void TestPortLines::ownedLineIsInactive()
{
    ComOptions settings;
    // With RTS/CTS flow, RTS belongs to flow control while DTR stays under the user's toggle.
    settings.line.flow = FlowControl::RtsCts;
    const auto com = addEntry(0, settings);
    PnlCom *panel = openTerminal(com);
    QVERIFY(panel);
    ItemLineBar *bar = panel->lineBar();
    QTRY_VERIFY(bar->dtrToggle()->isActive());
    QVERIFY(!bar->rtsToggle()->isActive());
    QCOMPARE(bar->rtsToggle()->toolTip(), QStringLiteral("RTS 由流控控制"));
    // The port's DTR matches the entry's own line state, whatever that is.
    QVERIFY(!(m_ports.modemLines(0) & TIOCM_DTR) == !com->lines().dtr());
    // A press on the owned line changes nothing.
    com->lines().setRts(true);
    // The sample is taken after setRts, so the check covers only the press itself making no
    // change.
    const int before = m_ports.modemLines(0) & TIOCM_RTS;
    press(bar->rtsToggle());
    QCOMPARE(m_ports.modemLines(0) & TIOCM_RTS, before);
}

void TestPortLines::cardWhileWaiting()
{
    // A device lost while connected puts the entry into waiting; the card shows the loop icon and
    // the settings button goes inert.
    const auto com = addEntry(1);
    ItemComCard *card = cardOf(com);
    click(card->connectButton());
    QTRY_VERIFY(com->isConnected());
    m_ports.closePeer(1);
    QTRY_VERIFY(com->isWaitingForDevice());
    QTRY_COMPARE(card->connectButton()->icon().name, QStringLiteral("assets/loop.svg"));
    QCOMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("等待设备重新接入, 点击停止等待"));
    QCOMPARE(card->parametersLabel()->text(), QStringLiteral("等待设备…"));
    QVERIFY(!card->setupButton()->isActive());
    // The card's button ends the wait; nothing is tried and nothing fails.
    click(card->connectButton());
    // Stopping the wait takes effect within the click, so no retry is needed.
    QVERIFY(!com->isWaitingForDevice());
    QTRY_COMPARE(card->connectButton()->icon().name, QStringLiteral("assets/disconnect.svg"));
    QCOMPARE(card->parametersLabel()->text(), com->getParameters());
    QVERIFY(card->setupButton()->isActive());
    // Requested dialogs are flushed first, so the check that no dialog is open would also catch an
    // error dialog raised by ending the wait.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(waitForNoDialog(m_app.get()));
}

VL_VPORTS_TEST_MAIN(VlApplication, TestPortLines)
#include "tst_port_lines.moc"
