// The port list on virtual serial ports: adding a port from the title bar, the settings
// dialog's port list, proposals and choice lists, opening a port from its card with its
// counters and lights following the traffic, and deleting under an edited name.

#include "support/bus_recorder.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/items/item_activity_light.h"
#include "ui/items/item_com_card.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/driver/serial/serial_devices.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/show_dialog.h"
#include "vl_lib/ui/wh_btn.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

// Runs the port list, its settings dialog and the cards against two virtual ports. Unlike the
// lines test, init() replugs nothing, so noSystemPorts plugs its ports back itself.
class TestPortList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addPortCancelLeavesFile();
    void addPortOkSaves();
    void proposedPort_data();
    void proposedPort();
    void noSystemPorts();
    void editInsertsCurrentValuesFirst();
    void editKeepsListedValues();
    void gapCheck_data();
    void gapCheck();
    void connectAndCounters();
    void deleteAsksWithEditedName();

private:
    std::shared_ptr<Com> addEntry(const QString &name, const ComOptions &settings = {});
    QString listPath() const { return MConfig::instance().dataPath(QStringLiteral("comList.jsn")); }
    PnlList *panel() const { return m_app->home()->listPane(); }
    DialogOverlay *openAddDialog();
    QByteArray collect(int port, int n);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<MyApp> m_app;
};

void TestPortList::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mdata")));
}

// The list file is removed before the window is built, so each test starts without saved entries.
void TestPortList::init()
{
    m_managers.emplace();
    MConfig::instance().workPath = m_dir.path();
    ComManager::instance().startTimer();
    QFile::remove(listPath());
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
}

void TestPortList::cleanup()
{
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    m_managers.reset();
}

// The name can be any string, including one that is not a system port, such as "/dev/ttyS9".
std::shared_ptr<Com> TestPortList::addEntry(const QString &name, const ComOptions &settings)
{
    auto com = std::make_shared<Com>(name, settings, ComManager::instance().services());
    ComManager::instance().addCom(com);
    panel()->refresh();
    waitForLayout(panel());
    return com;
}

// Opens the add dialog from the title bar's add button and returns its overlay, or nullptr if none
// appears.
DialogOverlay *TestPortList::openAddDialog()
{
    QTest::mouseClick(m_app->home()->header()->addButton(), Qt::LeftButton);
    return waitForDialog(m_app.get());
}

// Reads n bytes that the peer of the given port received.
QByteArray TestPortList::collect(int port, int n)
{
    return m_ports.collectPeer(port, n);
}

void TestPortList::addPortCancelLeavesFile()
{
    addEntry(VirtualPorts::portName(0));
    ComManager::instance().doSave();
    // The file after one saved entry; a cancelled add must leave these bytes unchanged.
    const QByteArray before = TestFiles::read(listPath());
    QVERIFY(!before.isEmpty());
    DialogOverlay *dialog = openAddDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("添加串口"));
    QCOMPARE(buttonLabels(dialog), (QStringList{"确定", "取消"}));
    auto *dlg = qobject_cast<DlgComEdit *>(dialog->body());
    QVERIFY(dlg);
    // Port 0 is used, so the add dialog proposes port 1.
    QCOMPARE(dlg->portRow()->dropdown()->selected(), VirtualPorts::portName(1));
    // Changing the new entry and cancelling adds nothing and writes nothing.
    QVERIFY(choose(dlg->baudRow()->dropdown(), QStringLiteral("9600")));
    QTRY_COMPARE(dlg->com->baudrate(), 9600);
    press(dialog, QStringLiteral("cancel"));
    QVERIFY(waitForNoDialog(m_app.get()));
    // Requested dialogs and bus deliveries are flushed, so any late add or save would have
    // happened before the checks below.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(ComManager::instance().coms.size(), 1);
    QCOMPARE(panel()->cards().size(), 1);
    QCOMPARE(TestFiles::read(listPath()), before);
}

void TestPortList::addPortOkSaves()
{
    addEntry(VirtualPorts::portName(0));
    DialogOverlay *dialog = openAddDialog();
    QVERIFY(dialog);
    auto *dlg = qobject_cast<DlgComEdit *>(dialog->body());
    QVERIFY(dlg);
    QCOMPARE(dlg->gapTimeRow()->text(), QStringLiteral("50"));
    QCOMPARE(dlg->baudRow()->dropdown()->shownText(), QStringLiteral("115200"));
    QCOMPARE(dlg->parityRow()->dropdown()->shownText(), QStringLiteral("None"));
    QVERIFY(choose(dlg->stopBitsRow()->dropdown(), QStringLiteral("2")));
    QTRY_COMPARE(dlg->com->stopbits(), 2);
    // The gap text is typed without waiting; it is read when ok is pressed, as gapCheck shows.
    dlg->gapTimeRow()->setText(QStringLiteral("25"));
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(panel()->cards().size(), 2);
    const auto &coms = ComManager::instance().coms;
    QCOMPARE(coms.size(), 2);
    // The new entry is appended at index 1, in the manager and on the cards alike.
    QCOMPARE(coms.at(1)->com(), VirtualPorts::portName(1));
    QCOMPARE(coms.at(1)->stopbits(), 2);
    QCOMPARE(coms.at(1)->options.gapTime, 25);
    QCOMPARE(panel()->cards().at(1)->nameLabel()->text(), VirtualPorts::portName(1));
    // The label reads baud, data bits, stop bits and parity initial: 115200,8,2,N after choosing 2
    // stop bits.
    QCOMPARE(panel()->cards().at(1)->parametersLabel()->text(), QStringLiteral("115200,8,2,N"));
    const auto saved = nlohmann::json::parse(TestFiles::read(listPath()).toStdString());
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(QString::fromStdString(saved[1]["com"].get<std::string>()), VirtualPorts::portName(1));
    QCOMPARE(saved[1]["sb"].get<int>(), 2);
    QCOMPARE(saved[1]["gap"].get<int>(), 25);
    QCOMPARE(QString::fromStdString(saved[1]["id"].get<std::string>()), coms.at(1)->options.id);
}

void TestPortList::proposedPort_data()
{
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("proposed");
    const QString v0 = VirtualPorts::portName(0);
    const QString v1 = VirtualPorts::portName(1);
    QTest::newRow("none used") << QStringList{} << v0;
    QTest::newRow("first used") << QStringList{v0} << v1;
    QTest::newRow("second used") << QStringList{v1} << v0;
    // All used: the first system port all the same.
    QTest::newRow("all used") << QStringList{v1, v0} << v0;
    QTest::newRow("only unknown used") << QStringList{"/dev/ttyS9"} << v0;
}

void TestPortList::proposedPort()
{
    QFETCH(QStringList, used);
    QFETCH(QString, proposed);
    for (const QString &name : used)
        addEntry(name);
    // A dialog built without an entry is in new-entry mode and proposes a free port.
    DlgComEdit dlg;
    QCOMPARE(dlg.sysComList(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QCOMPARE(dlg.com->com(), proposed);
    QCOMPARE(dlg.portRow()->dropdown()->selected(), proposed);
    // The button shows the short name, for example ttyV0 for /dev/ttyV0.
    QCOMPARE(dlg.portRow()->dropdown()->shownText(), SerialPortInfo::shortName(proposed));
    // A new entry with every other setting at its default.
    QCOMPARE(dlg.com->getParameters(), QStringLiteral("115200,8,1,N"));
    QCOMPARE(dlg.com->options.gapTime, 50);
    // The line column beside the first one; 280 tall before the network-port row and its
    // hint were added, 360 before the text settings (encoding, ANSI, control characters).
    QCOMPARE(dlg.size(), QSize(300 + DlgComEdit::kColumnGap + DlgComEdit::kLineColumnWidth, 390));
}

void TestPortList::noSystemPorts()
{
    // With both peers closed the system list is empty, and the proposed entry gets an empty port
    // name.
    m_ports.closePeer(0);
    m_ports.closePeer(1);
    {
        // Scoped, so this dialog is destroyed before the ports are plugged in again.
        DlgComEdit dlg;
        QVERIFY(dlg.sysComList().isEmpty());
        QCOMPARE(dlg.com->com(), QString());
    }
    QString error;
    // The newest entry is listed first: plugged in last to first, they list in order again.
    QVERIFY2(m_ports.replug(1, &error), qPrintable(error));
    QVERIFY2(m_ports.replug(0, &error), qPrintable(error));
    DlgComEdit dlg;
    QCOMPARE(dlg.sysComList(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
}

void TestPortList::editInsertsCurrentValuesFirst()
{
    // An unplugged port and values that are not among the choices.
    auto live = std::make_shared<Com>(QStringLiteral("/dev/ttyUSB7"),
                                      ComOptions{.line = {.baudrate = 250000,
                                                          .databits = 5,
                                                          .stopbits = 3,
                                                          .parity = QStringLiteral("Mark")},
                                                 .gapTime = 33});
    // An absent port and out-of-list values are put first. Prepending 250000 to the 14 standard
    // rates gives 15 choices, with 300 second; 5, 3 and Mark are prepended likewise.
    DlgComEdit dlg(Com::from(*live));
    QCOMPARE(dlg.sysComList(),
             (QStringList{"/dev/ttyUSB7", VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QCOMPARE(dlg.baudChoices().size(), 15);
    QCOMPARE(dlg.baudChoices().first(), QStringLiteral("250000"));
    QCOMPARE(dlg.baudChoices().at(1), QStringLiteral("300"));
    QCOMPARE(dlg.baudChoices().last(), QStringLiteral("921600"));
    QCOMPARE(dlg.dataBitChoices(), (QStringList{"5", "8", "7", "6"}));
    QCOMPARE(dlg.stopBitChoices(), (QStringList{"3", "1", "2"}));
    QCOMPARE(dlg.parityChoices(), (QStringList{"Mark", "None", "Even", "Odd"}));
    // Shown, and listed first in the open list.
    QCOMPARE(dlg.portRow()->dropdown()->selected(), QStringLiteral("/dev/ttyUSB7"));
    // The absent port is shown by its short name with a not-plugged-in marker appended.
    QCOMPARE(dlg.portRow()->dropdown()->shownText(), QStringLiteral("ttyUSB7  未接入"));
    QCOMPARE(dlg.portRow()->dropdown()->selectedIndex(), 0);
    QCOMPARE(dlg.baudRow()->dropdown()->shownText(), QStringLiteral("250000"));
    QCOMPARE(dlg.dataBitsRow()->dropdown()->shownText(), QStringLiteral("5"));
    QCOMPARE(dlg.stopBitsRow()->dropdown()->shownText(), QStringLiteral("3"));
    QCOMPARE(dlg.parityRow()->dropdown()->shownText(), QStringLiteral("Mark"));
    QCOMPARE(dlg.gapTimeRow()->text(), QStringLiteral("33"));
}

void TestPortList::editKeepsListedValues()
{
    // Values already in the lists are not added again: 9600 and Odd keep their places, and port 1
    // stays at index 1.
    DlgComEdit dlg(std::make_shared<Com>(
        VirtualPorts::portName(1),
        ComOptions{.line = {.baudrate = 9600, .parity = QStringLiteral("Odd")}}));
    QCOMPARE(dlg.sysComList(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QCOMPARE(dlg.baudChoices(),
             (QStringList{"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                          "57600", "115200", "230400", "460800", "921600"}));
    QCOMPARE(dlg.dataBitChoices(), (QStringList{"8", "7", "6"}));
    QCOMPARE(dlg.stopBitChoices(), (QStringList{"1", "2"}));
    QCOMPARE(dlg.parityChoices(), (QStringList{"None", "Even", "Odd"}));
    QCOMPARE(dlg.portRow()->dropdown()->selectedIndex(), 1);
    QCOMPARE(dlg.baudRow()->dropdown()->shownText(), QStringLiteral("9600"));
    QCOMPARE(dlg.parityRow()->dropdown()->shownText(), QStringLiteral("Odd"));
}

void TestPortList::gapCheck_data()
{
    // Text that is not a number, or is below 10, gives 10; for example "9" and "-30" both give 10,
    // while "25" and "1000" are kept.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gapTime");
    QTest::newRow("5") << "5" << 10;
    QTest::newRow("0") << "0" << 10;
    QTest::newRow("empty") << "" << 10;
    QTest::newRow("letters") << "abc" << 10;
    QTest::newRow("negative") << "-30" << 10;
    QTest::newRow("9") << "9" << 10;
    QTest::newRow("10") << "10" << 10;
    QTest::newRow("25") << "25" << 25;
    QTest::newRow("1000") << "1000" << 1000;
}

void TestPortList::gapCheck()
{
    QFETCH(QString, text);
    QFETCH(int, gapTime);
    // The dialog is built directly and shown through ShowDialog, so the pressed button's key can
    // be captured.
    auto dlg = new DlgComEdit(std::make_shared<Com>(VirtualPorts::portName(0)));
    std::optional<QString> key;
    ShowDialog::withContent(m_app->home()->header(), {WHBtn::ok(), WHBtn::cancel()}, dlg,
                            QStringLiteral("添加串口"),
                            [&key](std::optional<QString> k) { key = k; });
    DialogOverlay *dialog = waitForDialog(m_app.get());
    QVERIFY(dialog);
    // The entry is kept in a shared pointer, so it can still be read after the dialog closes.
    std::shared_ptr<Com> com = dlg->com;
    dlg->gapTimeRow()->setText(text);
    // The check never refuses: "ok" closes the dialog at once.
    press(dialog, QStringLiteral("ok"));
    QTRY_COMPARE(key, std::optional<QString>(QStringLiteral("ok")));
    QCOMPARE(com->options.gapTime, gapTime);
    QVERIFY(waitForNoDialog(m_app.get()));
}

void TestPortList::connectAndCounters()
{
    // gapTime 20 ms keeps received bytes from being held long before they count.
    auto com = addEntry(VirtualPorts::portName(0), ComOptions{.gapTime = 20});
    ItemComCard *card = panel()->cards().first();
    BusRecorder bus;
    click(card->connectButton());
    // The port opens on its own thread; the card follows.
    QTRY_VERIFY(com->isConnected());
    // rightIds(bus) records right-pane requests: one for this id on connect, while comState.shown
    // stays false.
    QTRY_COMPARE(rightIds(bus), QStringList{com->options.id});
    QVERIFY(!com->comState.shown);
    // Open: connect green "断开", settings grey without action or tooltip, clear grey.
    QCOMPARE(card->connectButton()->icon().name, QStringLiteral("assets/connect.svg"));
    QCOMPARE(card->connectButton()->icon().color, MColor::success());
    QCOMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("断开"));
    QCOMPARE(card->setupButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    QVERIFY(!card->setupButton()->isActive());
    QCOMPARE(card->setupButton()->toolTipMsg(), QString());
    QCOMPARE(card->setupButton()->content()->toolTip(), QString());
    QCOMPARE(card->cleanButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    QCOMPARE(card->cleanButton()->toolTipMsg(), QStringLiteral("清零"));
    // The inert settings button takes the click and does nothing: no dialog, and no tap on
    // the card below (which would bring back a tab the user closed).
    click(card->setupButton());
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
    QCOMPARE(rightIds(bus), QStringList{com->options.id});
    QVERIFY(!com->comState.shown);

    // The device sends: the receive count and the R light follow, then the light goes out.
    QVERIFY(m_ports.writePeer(0, "hello"));
    QTRY_COMPARE(card->recvCountLabel()->text(), QStringLiteral("5"));
    QVERIFY(card->recvLight()->isLit());
    QVERIFY(!card->sendLight()->isLit());
    QTRY_VERIFY(!card->recvLight()->isLit());
    // recvActive is back to 0 once the receive light has gone out.
    QCOMPARE(com->recvActive, 0);

    // A send lights T and counts once written.
    QCOMPARE(com->doSend(QStringLiteral("hi")), 2);
    // The peer must read exactly the two bytes sent.
    QCOMPARE(collect(0, 2), QByteArray("hi"));
    QTRY_COMPARE(card->sendCountLabel()->text(), QStringLiteral("2"));
    QVERIFY(card->sendLight()->isLit());
    QTRY_VERIFY(!card->sendLight()->isLit());

    // Clearing while open: both counts 0, and traffic counts on from 0.
    click(card->cleanButton());
    // Clearing is immediate: no retry is needed.
    QCOMPARE(card->recvCountLabel()->text(), QStringLiteral("0"));
    QCOMPARE(card->sendCountLabel()->text(), QStringLiteral("0"));
    QVERIFY(com->isConnected());
    QVERIFY(m_ports.writePeer(0, "abc"));
    QTRY_COMPARE(card->recvCountLabel()->text(), QStringLiteral("3"));
    QCOMPARE(card->sendCountLabel()->text(), QStringLiteral("0"));

    // All on the same card.
    QCOMPARE(panel()->cards().first(), card);

    // Closing it again.
    click(card->connectButton());
    QVERIFY(!com->isConnected());
    // Disconnecting sends a second right-pane request for the same id.
    QTRY_COMPARE(rightIds(bus), (QStringList{com->options.id, com->options.id}));
    QCOMPARE(card->connectButton()->icon().name, QStringLiteral("assets/disconnect.svg"));
    QCOMPARE(card->setupButton()->toolTipMsg(), QStringLiteral("设置"));
    QVERIFY(card->setupButton()->isActive());
    // The receive count stays at 3 after closing.
    QCOMPARE(card->recvCountLabel()->text(), QStringLiteral("3"));
}

void TestPortList::deleteAsksWithEditedName()
{
    auto com = addEntry(VirtualPorts::portName(0));
    click(panel()->cards().first()->setupButton());
    DialogOverlay *dialog = waitForDialog(m_app.get());
    QVERIFY(dialog);
    auto *dlg = qobject_cast<DlgComEdit *>(dialog->body());
    QVERIFY(dlg);
    // The port is changed only in the dialog's copy; delete is then pressed with the edited name.
    QVERIFY(choose(dlg->portRow()->dropdown(), VirtualPorts::portName(1)));
    QTRY_COMPARE(dlg->com->com(), VirtualPorts::portName(1));
    press(dialog, QStringLiteral("delete"));
    DialogOverlay *confirm = waitForDialog(m_app.get());
    QVERIFY(confirm);
    // The confirmation names the edited port /dev/ttyV1, not the entry's /dev/ttyV0.
    QCOMPARE(messageOf(confirm), QStringLiteral("确定删除串口: /dev/ttyV1 吗?"));
    press(confirm, QStringLiteral("cancel"));
    QVERIFY(waitForNoDialog(m_app.get()));
    // Nothing changed, not even the name.
    QCOMPARE(com->com(), VirtualPorts::portName(0));
    QCOMPARE(ComManager::instance().coms.size(), 1);
    // The file removed in init() is still absent: neither the edit nor the cancelled delete wrote
    // it.
    QVERIFY(!QFile::exists(listPath()));
}

VL_VPORTS_TEST_MAIN(VlApplication, TestPortList)
#include "tst_port_list.moc"
