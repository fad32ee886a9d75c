// Network ports in the window: typing a network name in the port settings dialog and the
// alerts for malformed ones, raw TCP's greyed line settings, connecting from the card without
// holding the window (the connecting state, cancelling, "连接失败!" after the time limit), and
// an open port to a real ser2net with its tab showing what the device sends.

#include "ser2net_server.h"
#include "support/bus_recorder.h"
#include "support/silent_port.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_right.h"
#include "ui/show_com.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/driver/net/com_network.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

// init builds a fresh window and managers for each test; the virtual ports and the ser2net server
// are made once, in initTestCase, and every test shares them.
class TestNetworkPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addNetworkPort();
    void malformedNameAlerts_data();
    void malformedNameAlerts();
    void rawTcpGreysLineSettings();
    void editNetworkEntry();
    void longNameStaysInTheCard();
    void connectWithoutHoldingTheWindow();
    void cancelFromTheCard();
    void openPortInItsTab();

private:
    std::shared_ptr<Com> addEntry(const QString &name);
    PnlList *panel() const { return m_app->home()->listPane(); }
    DialogOverlay *openAddDialog();
    // Types text into the network field as the user does.
    static void typeNetworkName(DlgComEdit *dlg, const QString &text);

    VirtualPorts m_ports;
    Ser2NetServer m_server;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<MyApp> m_app;
};

void TestNetworkPorts::initTestCase()
{
    QString error;
    QVERIFY2(VirtualPorts::shareWithPrograms(&error), qPrintable(error));
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    // ser2net serves port 0 over RFC 2217, so m_server.portName(0) names a network port reaching
    // the same device whose peer end writePeer(0, ...) feeds.
    m_server.serve(VirtualPorts::portName(0), Ser2NetServer::Protocol::Rfc2217);
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mdata")));
}

void TestNetworkPorts::init()
{
    m_managers.emplace();
    // The work path is set before MyApp is built, so the new window reads its data under m_dir.
    MConfig::instance().workPath = m_dir.path();
    ComManager::instance().startTimer();
    TestFiles::waitForSaves();
    // comList.jsn is removed only after TestFiles::waitForSaves returns, so the window built next
    // starts without an earlier test's saved entries.
    QFile::remove(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
}

void TestNetworkPorts::cleanup()
{
    // Dialogs are closed and posted deferred deletes run before the managers go, so no widget left
    // from the window outlives them; every entry is disconnected first.
    closeAllDialogs(m_app.get());
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    m_managers.reset();
}

// Each entry is built with the manager's services and added through ComManager, then the list pane
// is refreshed and laid out, so cards().at(i) follows the order of addEntry calls within a test.
std::shared_ptr<Com> TestNetworkPorts::addEntry(const QString &name)
{
    auto com = std::make_shared<Com>(name, ComOptions{}, ComManager::instance().services());
    ComManager::instance().addCom(com);
    panel()->refresh();
    waitForLayout(panel());
    return com;
}

DialogOverlay *TestNetworkPorts::openAddDialog()
{
    QTest::mouseClick(m_app->home()->header()->addButton(), Qt::LeftButton);
    return waitForDialog(m_app.get());
}

void TestNetworkPorts::typeNetworkName(DlgComEdit *dlg, const QString &text)
{
    // Select-all and Backspace clear the field, then keyClicks enters the text key by key as a
    // user would; with an empty text only the clearing remains, which returns the entry to a
    // system port.
    QLineEdit *field = dlg->networkRow()->lineEdit();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void TestNetworkPorts::addNetworkPort()
{
    DialogOverlay *dialog = openAddDialog();
    auto *dlg = bodyOf<DlgComEdit>(dialog);
    QVERIFY(dlg);
    // A new dialog's entry starts on the first system port and shows no hint.
    QCOMPARE(dlg->com->com(), VirtualPorts::portName(0));
    QVERIFY(dlg->networkHint()->text().isEmpty());
    // Typed in capitals, kept in the canonical form.
    const QString name = m_server.portName(0);
    typeNetworkName(dlg, name.toUpper());
    // The dialog keeps the name as typed, in capitals; only the added entry, at the check below,
    // carries the lower-case name from the server.
    QCOMPARE(dlg->com->com(), name.toUpper());
    QVERIFY(dlg->networkHint()->text().contains(QStringLiteral("RFC 2217")));
    QVERIFY(dlg->baudRow()->isEnabled());
    QCOMPARE(dlg->portRow()->dropdown()->shownText(), QString());
    QVERIFY(choose(dlg->baudRow()->dropdown(), QStringLiteral("9600")));
    // QTRY because the chosen baud may reach dlg->com only after the dropdown's choice is handled.
    QTRY_COMPARE(dlg->com->baudrate(), 9600);
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(panel()->cards().size(), 1);
    const std::shared_ptr<Com> &added = ComManager::instance().coms.at(0);
    QCOMPARE(added->com(), name);
    QCOMPARE(added->baudrate(), 9600);
    QCOMPARE(panel()->cards().at(0)->nameLabel()->text(), name);
    QCOMPARE(panel()->cards().at(0)->parametersLabel()->text(), QStringLiteral("9600,8,1,N"));
    // The saved list is read back as JSON; saved[0]["com"] is the first entry's port name, so the
    // file holds the canonical form too.
    const auto saved = nlohmann::json::parse(
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))).toStdString());
    QCOMPARE(QString::fromStdString(saved[0]["com"].get<std::string>()), name);
}

// A malformed name or a port out of range is refused on "ok" with an alert saying what is
// wrong; the dialog stays open and the list unchanged.
void TestNetworkPorts::malformedNameAlerts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alert");
    // Each row pairs a typed name with the exact alert text messageOf must return.
    QTest::newRow("no port")
        << "rfc2217://lab-server"
        << "网络端口名缺少端口号, 应写成 rfc2217://主机:端口 或 tcp://主机:端口";
    // 70000 is above the highest TCP port, 65535.
    QTest::newRow("port out of range") << "tcp://10.0.0.7:70000"
                                       << "端口号 70000 超出范围, 应为 1 到 65535";
    QTest::newRow("IPv6 without brackets") << "tcp://fe80::1:4001"
                                           << "IPv6 地址须写在方括号中, 例如 rfc2217://[::1]:4001";
    QTest::newRow("unknown scheme") << "telnet://box:23"
                                    << "网络端口名应写成 rfc2217://主机:端口 或 tcp://主机:端口";
}

void TestNetworkPorts::malformedNameAlerts()
{
    QFETCH(QString, name);
    QFETCH(QString, alert);
    DialogOverlay *dialog = openAddDialog();
    auto *dlg = bodyOf<DlgComEdit>(dialog);
    QVERIFY(dlg);
    typeNetworkName(dlg, name);
    press(dialog, QStringLiteral("ok"));
    // The alert opens as a second overlay above the edit dialog; once it is finished one overlay
    // is left, the same dlg, which is then retyped.
    DialogOverlay *shown = waitForDialog(m_app.get(), 2);
    QVERIFY(shown);
    QCOMPARE(messageOf(shown), alert);
    shown->finish(std::nullopt);
    QVERIFY(waitForDialog(m_app.get(), 1));
    QVERIFY(ComManager::instance().coms.isEmpty());
    // Mended, it goes through.
    typeNetworkName(dlg, QStringLiteral("tcp://[::1]:4001"));
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QCOMPARE(ComManager::instance().coms.size(), 1);
    QCOMPARE(ComManager::instance().coms.at(0)->com(), QStringLiteral("tcp://[::1]:4001"));
}

void TestNetworkPorts::rawTcpGreysLineSettings()
{
    // The dialog is built on its own, outside the window, so no list entry or card is made.
    DlgComEdit dlg;
    dlg.show();
    typeNetworkName(&dlg, QStringLiteral("tcp://192.168.7.20:4001"));
    for (ItemRowDropdown *row :
         {dlg.baudRow(), dlg.dataBitsRow(), dlg.stopBitsRow(), dlg.parityRow()})
        QVERIFY(!row->isEnabled());
    QVERIFY(dlg.portRow()->isEnabled());
    QVERIFY(dlg.networkHint()->text().contains(QStringLiteral("原始 TCP")));
    // A greyed list does not open.
    QTest::mouseClick(dlg.baudRow()->dropdown(), Qt::LeftButton);
    QVERIFY(!dlg.baudRow()->dropdown()->isPopupVisible());
    // Emptied, the entry is on the system port again.
    typeNetworkName(&dlg, QString());
    QCOMPARE(dlg.com->com(), VirtualPorts::portName(0));
    QVERIFY(dlg.baudRow()->isEnabled());
    QVERIFY(dlg.networkHint()->text().isEmpty());
    // Choosing a system port clears a typed name.
    typeNetworkName(&dlg, QStringLiteral("tcp://box:1"));
    // choose may return before the entry's port changes, hence the QTRY that follows.
    QVERIFY(choose(dlg.portRow()->dropdown(), VirtualPorts::portName(1)));
    QTRY_COMPARE(dlg.com->com(), VirtualPorts::portName(1));
    QVERIFY(dlg.networkRow()->text().isEmpty());
    QVERIFY(dlg.baudRow()->isEnabled());
}

void TestNetworkPorts::editNetworkEntry()
{
    const QString name = QStringLiteral("tcp://[fe80::1]:20108");
    const std::shared_ptr<Com> live = addEntry(name);
    // The dialog opens on an entry already added, so the card's parameters label can be checked
    // alongside it.
    DlgComEdit dlg(Com::from(*live));
    QCOMPARE(dlg.networkRow()->text(), name);
    QCOMPARE(dlg.sysComList(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QCOMPARE(dlg.portRow()->dropdown()->shownText(), QString());
    QVERIFY(!dlg.baudRow()->isEnabled());
    QCOMPARE(panel()->cards().at(0)->parametersLabel()->text(), QStringLiteral("原始 TCP"));
    // Unchanged, "ok" keeps it.
    QCOMPARE(dlg.runCheck(), std::nullopt);
    QCOMPARE(dlg.com->com(), name);
}

// A host name longer than the card is cut in the middle: the buttons stay on the card and in
// the pane, the port number stays in sight, and the tooltip holds the whole name.
void TestNetworkPorts::longNameStaysInTheCard()
{
    // The host name is long enough that the card cannot show it whole.
    const QString name = QStringLiteral("rfc2217://terminal-server-lab3.example.com:4001");
    addEntry(name);
    ItemComCard *card = panel()->cards().at(0);
    QTRY_VERIFY(card->isVisible());
    QCOMPARE(card->nameLabel()->text(), name);
    QCOMPARE(card->nameLabel()->toolTip(), name);
    const QString shown = card->nameLabel()->shownText();
    QVERIFY2(shown != name && shown.startsWith(QStringLiteral("rfc2217://")) &&
                 shown.endsWith(QStringLiteral(":4001")),
             qPrintable(shown));
    for (QWidget *button : {static_cast<QWidget *>(card->setupButton()),
                            static_cast<QWidget *>(card->connectButton()),
                            static_cast<QWidget *>(card->cleanButton())}) {
        // Each button's rectangle is mapped into the pane's coordinates and must lie wholly inside
        // the pane.
        const QRect inPanel(button->mapTo(panel(), QPoint(0, 0)), button->size());
        QVERIFY2(panel()->rect().contains(inPanel), qPrintable(button->objectName()));
    }
}

// The card's connect on a host that does not answer: the card shows it connecting, the
// window goes on working (another card's clear button acts), and after the time limit comes
// "连接失败!" with the reason in the port's receive text.
void TestNetworkPorts::connectWithoutHoldingTheWindow()
{
    SilentPort silent;
    // A port of 0 would make the entry's name unusable, so it is checked first.
    QVERIFY(silent.port != 0);
    const std::shared_ptr<Com> com =
        addEntry(QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port));
    const std::shared_ptr<Com> other = addEntry(VirtualPorts::portName(1));
    other->comState.doAddRecv(5);
    ItemComCard *card = panel()->cards().at(0);
    QElapsedTimer clock;
    // The clock starts before the click; finding it under the limit at the check below shows the
    // click and the other card's clear returned before the connect could time out.
    clock.start();
    click(card->connectButton());
    QVERIFY(com->isConnecting());
    QCOMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("连接中, 点击取消"));
    QCOMPARE(card->connectButton()->icon().color, QColor::fromRgba(MColor::kWarn));
    QVERIFY(!card->setupButton()->isActive());
    click(panel()->cards().at(1)->cleanButton());
    QCOMPARE(other->comState.recvCount, 0);
    QVERIFY(clock.elapsed() < ComNetwork::kConnectTimeoutMs);

    // Waits up to three times the limit for any overlay; last() is the newest one.
    QVERIFY(QTest::qWaitFor([&] { return !DialogOverlay::openOn(m_app.get()).isEmpty(); },
                            ComNetwork::kConnectTimeoutMs * 3));
    DialogOverlay *alert = DialogOverlay::openOn(m_app.get()).last();
    // The alert says why.
    QCOMPARE(messageOf(alert), QStringLiteral("连接失败!\n3 秒内没有连上"));
    // The alert must not come early: kConnectTimeoutMs is multiplied by 9 before dividing by 10,
    // so a 3000 ms limit requires at least 2700 ms.
    QVERIFY(clock.elapsed() >= ComNetwork::kConnectTimeoutMs * 9 / 10);
    QVERIFY(!com->isConnecting());
    QVERIFY(com->recvText().contains(QStringLiteral("3 秒内没有连上")));
    // Behind the alert the card no longer shows the connect under way.
    QCOMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("连接"));
    alert->finish(std::nullopt);
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("连接"));
    QVERIFY(card->setupButton()->isActive());
}

// A second press while it connects cancels: closed again at once, no alert.
void TestNetworkPorts::cancelFromTheCard()
{
    SilentPort silent;
    const std::shared_ptr<Com> com =
        addEntry(QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.port));
    ItemComCard *card = panel()->cards().at(0);
    click(card->connectButton());
    QVERIFY(com->isConnecting());
    // The second click comes while the connect is still under way, so it cancels rather than
    // disconnects.
    click(card->connectButton());
    QVERIFY(!com->isConnecting());
    QVERIFY(!com->isConnected());
    QCOMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("连接"));
    // Requested dialogs are flushed before the overlay list is checked, so an alert still pending
    // would be seen.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
    // Unlike a timeout, cancelling writes no reason into the receive text.
    QVERIFY(com->recvText().isEmpty());
}

void TestNetworkPorts::openPortInItsTab()
{
    BusRecorder bus;
    const std::shared_ptr<Com> com = addEntry(m_server.portName(0));
    ItemComCard *card = panel()->cards().at(0);
    click(card->connectButton());
    QTRY_VERIFY(com->isConnected());
    QTRY_COMPARE(card->connectButton()->toolTipMsg(), QStringLiteral("断开"));
    // The recorded bus must come to name this entry's id for the right pane before the card is
    // tapped.
    QTRY_VERIFY(rightIds(bus).contains(com->options.id));
    tap(card);
    auto *right = qobject_cast<PnlRight *>(m_app->home()->rightPane());
    QTRY_COMPARE(right->showComs().size(), 1);
    PnlCom *tab = right->showComs().at(0).panel;
    // Written on the device's peer end, the text reaches the tab through ser2net; it is 24 bytes,
    // 22 characters plus CR LF, which the card's receive count shows.
    QVERIFY(m_ports.writePeer(0, "hello over the network\r\n"));
    QTRY_VERIFY(tab->recvController().text().contains(QStringLiteral("hello over the network")));
    QTRY_COMPARE(card->recvCountLabel()->text(), QStringLiteral("24"));
    // doSend returns the byte count; collectPeer reads those 3 bytes back on the device end.
    QCOMPARE(com->doSend(QStringLiteral("AT\r")), 3);
    QCOMPARE(m_ports.collectPeer(0, 3), QByteArray("AT\r"));
    QTRY_COMPARE(card->sendCountLabel()->text(), QStringLiteral("3"));
    // A click while connected disconnects.
    click(card->connectButton());
    QVERIFY(!com->isConnected());
}

VL_VPORTS_TEST_MAIN(VlApplication, TestNetworkPorts)
#include "tst_network_ports.moc"
