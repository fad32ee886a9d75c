// The terminal panel on virtual serial ports: Enter and the send button deliver the bytes
// to the device with the echo line in the view, quick buttons send on an open port, and a
// 10 ms repeat keeps sending while the window goes on answering.

#include "support/script_files.h"
#include "support/terminal_window.h"
#include "support/test_data.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/m_color.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

class TestTerminalPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enterDeliversBytesWithEcho();
    void sendButtonKeepsTheText();
    void quickButtonSendsOnOpenPort();
    void repeatEvery10msKeepsGoing();
    void receivedFramesShowInTheView();
    void keysAnswerWhileAScriptRunsToItsLimit();

private:
    // What the program writes to port 0, read while the event loop runs.
    QByteArray collect(qsizetype n, int timeoutMs = 3000);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::shared_ptr<Com> m_com;
    TerminalWindow m_term;
    PnlCom *m_panel = nullptr;
};

void TestTerminalPorts::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
}

void TestTerminalPorts::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    TestData::emptyQuickSlots();
    ComOptions settings;
    settings.gapTime = 20;
    settings.showSend = true;
    m_com = std::make_shared<Com>(VirtualPorts::portName(0), settings);
    QVERIFY(m_com->doConnect());
    QVERIFY(m_term.open(m_com));
    m_panel = m_term.panel;
    m_ports.readPeer(0, 1 << 20, 0); // nothing left from before
}

void TestTerminalPorts::cleanup()
{
    m_com->stopRepeatTimer();
    m_com->doDisconnect();
    m_com.reset();
    m_panel = nullptr;
    m_term.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

QByteArray TestTerminalPorts::collect(qsizetype n, int timeoutMs)
{
    return m_ports.collectPeer(0, int(n), timeoutMs);
}

void TestTerminalPorts::enterDeliversBytesWithEcho()
{
    QLineEdit *box = m_panel->sendSide()->sendBox();
    QTest::keyClicks(box, QStringLiteral("hello"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(collect(5), QByteArray("hello"));
    QCOMPARE(box->text(), QString());
    QTRY_COMPARE(m_panel->recvController().text(), QStringLiteral("[SEND:]hello\n"));
    QCOMPARE(m_com->comState.sendCount, 5);
}

void TestTerminalPorts::sendButtonKeepsTheText()
{
    PnlComSend *send = m_panel->sendSide();
    QVERIFY(send->sendButton()->isActive());
    QCOMPARE(send->sendButton()->icon().color, MColor::main());
    m_com->options.sendReturn = true;
    send->sendBox()->setText(QStringLiteral("AT"));
    QTest::mouseClick(send->sendButton()->content(), Qt::LeftButton);
    QCOMPARE(collect(3), QByteArray("AT\n"));
    QCOMPARE(send->sendBox()->text(), QStringLiteral("AT"));
    QCOMPARE(send->sendHistory(), QStringList{"AT"});
    // Closing the port makes the button inert (the panels learn it from update_right).
    m_com->doDisconnect();
    MEvent::instance().eventBusSend(MEventType::update_right, m_com->options.id);
    QTRY_VERIFY(!send->sendButton()->isActive());
}

void TestTerminalPorts::quickButtonSendsOnOpenPort()
{
    QuickCmdManager::instance().cmds.at(0)->copy(
        QuickCmd(true, QStringLiteral("AT"), QStringLiteral("41 54"), true, true));
    m_panel->quickButtons()->showQuickButtonList();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(m_panel->quickButtons()->buttons().at(0), Qt::LeftButton);
        QCOMPARE(collect(3), QByteArray("AT\n"));
    }
    // The send box and the history are not touched.
    QVERIFY(m_panel->sendSide()->sendHistory().isEmpty());
}

void TestTerminalPorts::repeatEvery10msKeepsGoing()
{
    PnlComSend *send = m_panel->sendSide();
    send->sendBox()->setText(QStringLiteral("r"));
    send->repeatField()->setText(QStringLiteral("10"));
    QTest::mouseClick(send->repeatButton()->content(), Qt::LeftButton);
    QVERIFY(m_com->isRepeating());
    QCOMPARE(m_com->options.sendRepeatMs, 10);
    // About 100 sends a second; over a second well above 30 arrive.
    const QByteArray got = collect(30, 3000);
    QCOMPARE(got, QByteArray(30, 'r'));
    // The window goes on answering: a toolbar tap and queued work are handled meanwhile.
    bool ran = false;
    QMetaObject::invokeMethod(
        m_panel, [&] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    QTest::mouseClick(m_panel->toolButton(PnlCom::timeTool)->content(), Qt::LeftButton);
    QVERIFY(m_com->options.recvTimeFlag);
    QTRY_VERIFY(m_panel->recvController().text().count(QStringLiteral("SEND:]r")) > 30);
    QTest::mouseClick(send->repeatButton()->content(), Qt::LeftButton);
    QVERIFY(!m_com->isRepeating());
}

void TestTerminalPorts::receivedFramesShowInTheView()
{
    QVERIFY(m_ports.writePeer(0, "ping"));
    QTRY_COMPARE(m_panel->recvController().text(), QStringLiteral("[RECV:]ping\n"));
    // A burst larger than the receive text: the view holds the entry's last characters.
    m_com->options.showSend = false;
    m_com->options.recvHex = true;
    m_com->syncSettings();
    const QByteArray burst(200000, '\x5a');
    QVERIFY(m_ports.writePeer(0, burst, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(m_com->comState.recvCount, qint64(4 + burst.size()), 20000);
    QCOMPARE(m_com->recvText().size(), Com::kMaxRecvText);
    QTRY_VERIFY(m_panel->recvController().text() == m_com->recvText());
}

void TestTerminalPorts::keysAnswerWhileAScriptRunsToItsLimit()
{
    // A script that never returns runs on the port's thread until its time limit stops it;
    // the window takes keys meanwhile. The frame's line shows before the rule runs, so once
    // it is in the view the script is running, and the note that it was stopped comes a
    // second later.
    ScriptFiles scripts;
    m_com->autoReplyList = std::make_shared<AutoReplyList>(
        QStringLiteral("endless"), QList{scripts.rule("function parse(f) { for (;;) {} }")});
    m_com->options.autoReplyEnable = true;
    m_com->options.showSend = false;
    m_com->syncSettings();
    QVERIFY(m_ports.writePeer(0, "go"));
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->recvController().text().contains(QStringLiteral("go")), 5000);
    QLineEdit *box = m_panel->sendSide()->sendBox();
    QTest::keyClicks(box, QStringLiteral("typed"));
    QCOMPARE(box->text(), QStringLiteral("typed"));
    QCoreApplication::processEvents();
    const QString stopNote = QStringLiteral("*** 脚本规则 1 出错");
    QVERIFY2(!m_com->recvText().contains(stopNote), qPrintable(m_com->recvText()));
    // The script is stopped by its limit in the end.
    QTRY_VERIFY_WITH_TIMEOUT(m_com->recvText().contains(stopNote), 10000);
}

VL_VPORTS_TEST_MAIN(VlApplication, TestTerminalPorts)
#include "tst_terminal_ports.moc"
