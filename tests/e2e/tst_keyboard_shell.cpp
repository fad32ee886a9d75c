// Keyboard mode against a real shell: bash on a pseudo terminal, served by socat on the
// device end of a virtual port, the terminal panel on the port through the entry. Typed
// keys run a command, Up brings it back, Ctrl-C ends a sleeping command, Tab completes a
// file name; what is typed is never echoed by the program itself.

#include "support/terminal_window.h"
#include "support/test_data.h"
#include "ui/items/item_recv_view.h"
#include "ui/panels/pnl_com.h"
#include "ui/terminal_keyboard.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <unistd.h>

class TestKeyboardShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runsRecallsInterruptsAndCompletes();
    void ctrlBracketLeavesAndEscStays();

private:
    // Starts bash -i on a pty bridged by socat to the device end of port 0.
    bool startShell();
    // Types text into the receive view, key by key.
    void type(const QString &text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    int count(const QString &what) const { return int(m_com->recvText().count(what)); }
    // The shell's "sleep 100.4242" runs.
    static bool sleeping();

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    std::optional<Managers> m_managers;
    std::shared_ptr<Com> m_com;
    TerminalWindow m_term;
    QProcess m_socat;
};

void TestKeyboardShell::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    QVERIFY(m_home.isValid());
    QFile file(m_home.filePath(QStringLiteral("tabfile-unique.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("tab-completed-7\n");
}

void TestKeyboardShell::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    TestData::emptyQuickSlots();
    ComOptions settings;
    settings.gapTime = 10;
    settings.encoding = TextEncoding::Utf8;
    m_com = std::make_shared<Com>(VirtualPorts::portName(0), settings);
    QVERIFY(m_com->doConnect());
    QVERIFY(m_term.open(m_com));
    QVERIFY(startShell());
    // The prompt.
    QTRY_VERIFY_WITH_TIMEOUT(m_com->recvText().contains(QStringLiteral("$ ")), 10000);
}

void TestKeyboardShell::cleanup()
{
    m_socat.terminate();
    m_socat.waitForFinished(3000);
    m_com->doDisconnect();
    m_com.reset();
    m_term.close();
    m_managers.reset();
}

bool TestKeyboardShell::startShell()
{
    const int peer = m_ports.peerFd(0);
    m_socat.setChildProcessModifier([peer] { ::dup2(peer, 3); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PS1"), QStringLiteral("$ "));
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("INPUTRC"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("HISTFILE"), m_home.filePath(QStringLiteral("history")));
    m_socat.setProcessEnvironment(env);
    m_socat.setWorkingDirectory(m_home.path());
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("FD:3"),
                   QStringLiteral("EXEC:bash --norc --noprofile -i,pty,setsid,ctty,stderr")});
    return m_socat.waitForStarted(5000);
}

bool TestKeyboardShell::sleeping()
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == QByteArray("sleep\0"
                                                                                 "100.4242\0",
                                                                                 15))
            return true;
    }
    return false;
}

void TestKeyboardShell::type(const QString &text)
{
    QTest::keyClicks(m_term.panel->recvView(), text);
}

void TestKeyboardShell::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_term.panel->recvView(), k, modifiers);
}

void TestKeyboardShell::runsRecallsInterruptsAndCompletes()
{
    m_com->options.showSend = false;
    m_term.panel->toggleKeyboard();
    QVERIFY(m_term.panel->keyboard()->isOn());
    QVERIFY(m_term.panel->recvView()->hasFocus());

    // The command's echo holds no "42"; its output does.
    type(QStringLiteral("echo $((6*7))"));
    key(Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(count(QStringLiteral("42\r\n")) == 1,
                              qPrintable(m_com->recvText().toUtf8().toPercentEncoding(" $")),
                              10000);

    // Up brings the command back; Enter runs it again.
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("42\r\n")), 2, 10000);

    // Ctrl-C ends a command that would sleep for 100 s, once it runs.
    type(QStringLiteral("sleep 100.4242"));
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(sleeping(), 10000);
    key(Qt::Key_C, Qt::ControlModifier);
    type(QStringLiteral("echo after-$((1+1))"));
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_com->recvText().contains(QStringLiteral("after-2\r\n")), 10000);

    // Tab completes the name of the one file that starts so.
    type(QStringLiteral("cat tabf"));
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_com->recvText().contains(QStringLiteral("tab-completed-7")), 10000);
}

void TestKeyboardShell::ctrlBracketLeavesAndEscStays()
{
    // With the echo of sends on, typed keys are still not echoed by the program: the shell's
    // echo is the only one.
    m_com->options.showSend = true;
    m_term.panel->toggleKeyboard();
    key(Qt::Key_Escape);
    QVERIFY(m_term.panel->keyboard()->isOn());
    key(Qt::Key_U, Qt::ControlModifier); // drops what Esc started on the line
    type(QStringLiteral("echo typed-once"));
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_com->recvText().contains(QStringLiteral("typed-once\r\n")), 10000);
    QVERIFY(!m_com->recvText().contains(QStringLiteral("SEND:")));
    // Ctrl+] leaves; keys go back to the view (nothing more is sent).
    key(Qt::Key_BracketRight, Qt::ControlModifier);
    QVERIFY(!m_term.panel->keyboard()->isOn());
    const qint64 sent = m_com->comState.sendCount;
    type(QStringLiteral("ls"));
    QTest::qWait(100);
    QCOMPARE(m_com->comState.sendCount, sent);
}

VL_VPORTS_TEST_MAIN(VlApplication, TestKeyboardShell)
#include "tst_keyboard_shell.moc"
