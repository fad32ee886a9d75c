// Auto-reply end to end: a list made in the dialogs and chosen with the terminal's
// auto-reply button answers frames on a virtual serial port, and editing the list in the
// manager changes the answers of the open port at once.

#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_autorpl_select.h"
#include "ui/items/item_auto_reply_button.h"
#include "ui/items/item_icon_button.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/show_dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace UiSteps;

class TestAutoReplyDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listMadeInDialogsAnswersOnThePort();
    void editingInTheManagerChangesAnswersAtOnce();
    void switchedOffNoLongerAnswers();

private:
    DialogOverlay *top(int count) { return waitForDialog(m_window.get(), count); }
    // What the program writes to port 0, reading while the event loop runs.
    QByteArray collect(qsizetype n, int timeoutMs = 3000);
    // Sends a frame from the device and returns what the program answered within the time.
    QByteArray exchange(const QByteArray &frame, qsizetype expected, int timeoutMs = 3000);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<Com> m_com;
    ItemAutoReplyButton *m_button = nullptr;
};

void TestAutoReplyDialogs::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    m_managers.emplace();
    MConfig::instance().doInit(m_dir.path());
    ComOptions settings;
    settings.gapTime = 20;
    m_com = std::make_shared<Com>(VirtualPorts::portName(0), settings,
                                  ComManager::instance().services());
    ComManager::instance().coms = {m_com};
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    auto *layout = new QVBoxLayout(m_window.get());
    m_button = new ItemAutoReplyButton(m_com);
    layout->addWidget(m_button, 0, Qt::AlignRight | Qt::AlignBottom);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_com->doConnect());
}

void TestAutoReplyDialogs::cleanupTestCase()
{
    m_com->doDisconnect();
    m_window.reset();
    m_com.reset();
    m_managers.reset();
}

QByteArray TestAutoReplyDialogs::collect(qsizetype n, int timeoutMs)
{
    return m_ports.collectPeer(0, int(n), timeoutMs);
}

QByteArray TestAutoReplyDialogs::exchange(const QByteArray &frame, qsizetype expected,
                                          int timeoutMs)
{
    if (!m_ports.writePeer(0, frame))
        return "write failed";
    return collect(expected, timeoutMs);
}

void TestAutoReplyDialogs::listMadeInDialogsAnswersOnThePort()
{
    // No list yet: the button says so and offers the manager.
    QTest::mouseClick(m_button->button(), Qt::LeftButton);
    DialogOverlay *alert = top(1);
    QCOMPARE(messageOf(alert), QStringLiteral("请先添加自动应答!"));
    press(alert, QStringLiteral("close"));
    QTRY_VERIFY(bodyOf<DlgAutorplManager>(top(1)));
    DialogOverlay *managerDialog = top(1);
    auto *manager = bodyOf<DlgAutorplManager>(managerDialog);

    QTest::mouseClick(manager->addButton(), Qt::LeftButton);
    auto *editor = bodyOf<DlgAutorplList>(top(2));
    QVERIFY(editor);
    editor->nameRow()->lineEdit()->setText(QStringLiteral("设备"));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    auto *rule = bodyOf<DlgAutorplItem>(top(3));
    QVERIFY(rule);
    QTest::keyClicks(rule->recvField(), QStringLiteral("ping"));
    QTest::keyClicks(rule->sendField(), QStringLiteral("pong"));
    QTest::mouseClick(rule->returnButton()->region(), Qt::LeftButton);
    press(top(3), QStringLiteral("ok"));
    QVERIFY(top(2));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    press(managerDialog, QStringLiteral("ok"));

    // Then the selector, with the new list.
    QTRY_VERIFY(bodyOf<DlgAutorplSelect>(top(1)));
    QCOMPARE(bodyOf<DlgAutorplSelect>(top(1))->selected(), QStringLiteral("设备"));
    press(top(1), QStringLiteral("ok"));
    QTRY_VERIFY(m_com->options.autoReplyEnable);
    QCOMPARE(m_button->button()->label(), QStringLiteral("应答使能"));

    QCOMPARE(exchange("ping", 5), QByteArray("pong\r"));
    // A frame the rule does not match gets no answer.
    QCOMPARE(exchange("pin", 1, 300), QByteArray());
}

void TestAutoReplyDialogs::editingInTheManagerChangesAnswersAtOnce()
{
    QVERIFY(m_com->options.autoReplyEnable);
    // The manager as the title bar opens it, while the port stays open.
    ShowDialog::withContent(m_window.get(), {WHBtn::close()}, new DlgAutorplManager,
                            QStringLiteral("自动应答管理"));
    auto *manager = bodyOf<DlgAutorplManager>(top(1));
    QVERIFY(manager);
    QTest::mouseClick(manager->editButtons().first()->region(), Qt::LeftButton);
    auto *editor = bodyOf<DlgAutorplList>(top(2));
    QVERIFY(editor);
    QTest::mouseClick(editor->cards().first(), Qt::LeftButton);
    auto *rule = bodyOf<DlgAutorplItem>(top(3));
    QVERIFY(rule);
    rule->sendField()->setText(QStringLiteral("PONG"));
    press(top(3), QStringLiteral("ok"));
    QVERIFY(top(2));
    // Confirmed rule edits wait for the list editor: the port still answers as before.
    QCOMPARE(exchange("ping", 5), QByteArray("pong\r"));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QCOMPARE(exchange("ping", 5), QByteArray("PONG\r"));
    press(top(1), QStringLiteral("close"));
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
}

void TestAutoReplyDialogs::switchedOffNoLongerAnswers()
{
    QTest::mouseClick(m_button->button(), Qt::LeftButton);
    DialogOverlay *confirm = top(1);
    QCOMPARE(messageOf(confirm), QStringLiteral("确定不启用自动应答?"));
    press(confirm, QStringLiteral("ok"));
    QTRY_VERIFY(!m_com->options.autoReplyEnable);
    QCOMPARE(exchange("ping", 1, 300), QByteArray());
}

VL_VPORTS_TEST_MAIN(QApplication, TestAutoReplyDialogs)
#include "tst_auto_reply_dialogs.moc"
