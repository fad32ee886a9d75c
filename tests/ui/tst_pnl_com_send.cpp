// The terminal panel with a closed port, send side: the history of sent texts and the
// arrow keys, the interval field, Enter, the hexadecimal conversion, file mode, repeat and
// the inert send button.

#include "support/terminal_window.h"
#include "vl_lib/com/managers.h"
#include "support/test_data.h"
#include "support/ui_steps.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/m_color.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <memory>

using namespace UiSteps;

// Drives the send side of a PnlCom attached to a Com whose port stays closed. The tests type into
// its send box, press keys and click its buttons, then check the box, the history list with its
// browsing index, and the entry's options. Setup matches the receive tests: init creates fresh
// Managers and a data directory, and cleanup closes the window before resetting the managers. With
// the port closed, Enter still records the text in the history and in options.sendStr. This lets
// the history, interval and encoding rules be checked without a device.
class TestPnlComSend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyKeepsTen();
    void historyBrowsing();
    void arrowsOnEmptyHistory();
    void autoRepeatArrowIgnored();
    void intervalField_data();
    void intervalField();
    void repeatNeedsText();
    void repeatInFileMode();
    void enterWithPortClosed();
    void enterKeepsATextTheEncodingRefuses();
    void lineEndingChoice();
    void hexToggleConverts_data();
    void hexToggleConverts();
    void fileMode();
    void sendButtonInertWhileClosed();

private:
    QTemporaryDir m_dir;
    // Optional so that a fresh set can be made in init and destroyed in cleanup after the window
    // is closed.
    std::optional<Managers> m_managers;
    TerminalWindow m_term;
};

void TestPnlComSend::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestPnlComSend::init()
{
    // Created before the data directory and the window, and reset only after cleanup has closed
    // that window.
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    QVERIFY(m_term.openClosedPort());
}

void TestPnlComSend::cleanup()
{
    m_term.close();
    m_managers.reset();
}

void TestPnlComSend::historyKeepsTen()
{
    PnlComSend *send = m_term.panel->sendSide();
    // Eleven texts, t0 to t10, go in. The oldest, t0, is dropped to keep ten.
    for (int i = 0; i < 11; ++i) {
        send->sendBox()->setText(QStringLiteral("t%1").arg(i));
        QTest::keyClick(send->sendBox(), Qt::Key_Return);
    }
    QCOMPARE(send->sendHistory().size(), 10);
    QCOMPARE(send->sendHistory().first(), QStringLiteral("t1"));
    QCOMPARE(send->sendHistory().last(), QStringLiteral("t10"));
    // The same text twice without browsing is stored twice.
    send->sendBox()->setText(QStringLiteral("t10"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    // The history still holds ten entries, t2 to t10 and then t10 again, so mid(8) gives the last
    // two.
    QCOMPARE(send->sendHistory().mid(8), (QStringList{"t10", "t10"}));
}

void TestPnlComSend::historyBrowsing()
{
    PnlComSend *send = m_term.panel->sendSide();
    QLineEdit *box = send->sendBox();
    for (const char *text : {"a", "b", "c"}) {
        box->setText(QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // From rest both keys show the oldest; Up stops at the oldest, Down at the newest.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("a"));
    // Three more presses of Down from "a" reach "c" and stop there.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("c"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("b"));
    // Sent unchanged: it moves to the newest place, once.
    QTest::keyClick(box, Qt::Key_Return);
    // "b" moves from the middle to the end. An index of -1 means browsing has ended.
    QCOMPARE(send->sendHistory(), (QStringList{"a", "c", "b"}));
    QCOMPARE(send->historyIndex(), -1);
    // Edited: appended, the browsed entry stays.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("a"));
    box->setText(QStringLiteral("a2"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(send->sendHistory(), (QStringList{"a", "c", "b", "a2"}));
    QCOMPARE(send->historyIndex(), -1);
}

void TestPnlComSend::arrowsOnEmptyHistory()
{
    QLineEdit *box = m_term.panel->sendSide()->sendBox();
    // With nothing sent yet, either arrow empties the box instead of keeping the typed text.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        box->setText(QStringLiteral("typed"));
        QTest::keyClick(box, key);
        QCOMPARE(box->text(), QString());
    }
}

void TestPnlComSend::autoRepeatArrowIgnored()
{
    PnlComSend *send = m_term.panel->sendSide();
    send->sendBox()->setText(QStringLiteral("a"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    send->sendBox()->setText(QStringLiteral("typed"));
    // The final true marks the press as auto-repeated. Such a press neither changes the box nor
    // starts browsing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(send->sendBox(), &repeat);
    QCOMPARE(send->sendBox()->text(), QStringLiteral("typed"));
    QCOMPARE(send->historyIndex(), -1);
}

void TestPnlComSend::intervalField_data()
{
    // Each row gives the typed interval, what the field shows after repeat starts, and the stored
    // milliseconds. 5 and 0 are raised to 10, text that is not a number also ends as 10, and 250
    // is kept.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("ms");
    QTest::newRow("5") << "5"
                       << "10" << 10;
    QTest::newRow("0") << "0"
                       << "10" << 10;
    QTest::newRow("abc") << "abc"
                         << "10" << 10;
    QTest::newRow("250") << "250"
                         << "250" << 250;
}

void TestPnlComSend::intervalField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, ms);
    PnlComSend *send = m_term.panel->sendSide();
    // The field starts at 100 before anything is typed.
    QCOMPARE(send->repeatField()->text(), QStringLiteral("100"));
    send->sendBox()->setText(QStringLiteral("ping"));
    send->repeatField()->setText(typed);
    // Starting repeat reads the interval from the field and the text from the box. It disables
    // both while the timer runs.
    click(send->repeatButton());
    QVERIFY(m_term.com->options.sendRepeat);
    QCOMPARE(send->repeatField()->text(), shown);
    QCOMPARE(m_term.com->options.sendRepeatMs, ms);
    QCOMPARE(m_term.com->options.sendStr, QStringLiteral("ping"));
    QVERIFY(m_term.com->isRepeating());
    QVERIFY(!send->repeatField()->isEnabled());
    QVERIFY(!send->sendBox()->isEnabled());
    // A second click stops the timer and enables the send box again.
    click(send->repeatButton());
    QVERIFY(!m_term.com->options.sendRepeat);
    QVERIFY(!m_term.com->isRepeating());
    QVERIFY(send->sendBox()->isEnabled());
}

void TestPnlComSend::repeatNeedsText()
{
    PnlComSend *send = m_term.panel->sendSide();
    // With an empty send box, repeat stays off and a message asks for text to send.
    click(send->repeatButton());
    QVERIFY(!m_term.com->options.sendRepeat);
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    QCOMPARE(messageOf(dialog), QStringLiteral("请输入发送内容!"));
    QVERIFY(!m_term.com->isRepeating());
    // Closed here so that no message is left on the window.
    closeAllDialogs(m_term.window.get());
}

void TestPnlComSend::repeatInFileMode()
{
    PnlComSend *send = m_term.panel->sendSide();
    m_term.com->options.sendFile = true;
    // rebuild makes the send side take up sendFile, which was set directly on the options.
    send->rebuild();
    click(send->repeatButton());
    QVERIFY(m_term.com->options.sendRepeat);
    // In file mode the empty box brings up no message, and repeat is still switched on.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    // The empty send text starts no timer.
    QVERIFY(!m_term.com->isRepeating());
}

void TestPnlComSend::enterWithPortClosed()
{
    PnlComSend *send = m_term.panel->sendSide();
    send->sendBox()->setText(QStringLiteral("hi"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    // Even with the port closed, Enter empties the box, records the text in the history and
    // sendStr, and keeps the focus in the box.
    QCOMPARE(send->sendBox()->text(), QString());
    QCOMPARE(send->sendHistory(), QStringList{"hi"});
    QCOMPARE(m_term.com->options.sendStr, QStringLiteral("hi"));
    QVERIFY(send->sendBox()->hasFocus());
    // An empty box does nothing.
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendHistory(), QStringList{"hi"});
}

void TestPnlComSend::enterKeepsATextTheEncodingRefuses()
{
    PnlComSend *send = m_term.panel->sendSide();
    send->sendBox()->setText(QStringLiteral("温度?"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    // "字节" cannot carry it: the text stays for the user to fix, nothing enters the history,
    // and the receive view says why.
    QCOMPARE(send->sendBox()->text(), QStringLiteral("温度?"));
    QVERIFY(send->sendHistory().isEmpty());
    // The message names 温 by its code point, U+6E29.
    QVERIFY(m_term.com->recvText().contains(QStringLiteral("U+6E29")));
    // Under UTF-8 the same text goes through, the box empties and the text enters the history.
    m_term.com->options.encoding = TextEncoding::Utf8;
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendBox()->text(), QString());
    QCOMPARE(send->sendHistory(), QStringList{"温度?"});
}

void TestPnlComSend::lineEndingChoice()
{
    PnlComSend *send = m_term.panel->sendSide();
    // The list starts at LF, with "加回车" off.
    QCOMPARE(send->lineEndingList()->selected(), QStringLiteral("LF"));
    QVERIFY(!m_term.com->options.sendReturn);
    QVERIFY(choose(send->lineEndingList(), QStringLiteral("CR LF")));
    // Choosing an ending turns "加回车" on with it.
    QTRY_COMPARE(m_term.com->options.eol, LineEnding::CrLf);
    QVERIFY(m_term.com->options.sendReturn);
    QCOMPARE(send->returnButton()->icon().color, MColor::main());
    // showSend echoes sent bytes into the receive text, and recvHex prints them as hex. So "AT"
    // with CR LF appears as 41 54 0d 0a after the [SEND:] prefix.
    m_term.com->options.showSend = true;
    m_term.com->options.recvHex = true;
    m_term.com->syncSettings();
    send->sendBox()->setText(QStringLiteral("AT"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QTRY_COMPARE(m_term.com->recvText(), QStringLiteral("[SEND:]41 54 0d 0a\n"));
    // The toggle still turns the ending off, and the choice stays.
    click(send->returnButton());
    QVERIFY(!m_term.com->options.sendReturn);
    QCOMPARE(send->lineEndingList()->selected(), QStringLiteral("CR LF"));
}

void TestPnlComSend::hexToggleConverts_data()
{
    // Each row gives the hex mode before the click, file mode, and the box text before and after.
    // "AB" becomes "41 42" and back again, an empty box stays empty, and in file mode the path is
    // left untouched.
    QTest::addColumn<bool>("hexBefore");
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("text to hex") << false << false << "AB"
                                 << "41 42";
    QTest::newRow("hex to text") << true << false << "41 42"
                                 << "AB";
    QTest::newRow("empty box") << false << false << ""
                               << "";
    QTest::newRow("file mode") << false << true << "/tmp/f.bin"
                               << "/tmp/f.bin";
}

void TestPnlComSend::hexToggleConverts()
{
    QFETCH(bool, hexBefore);
    QFETCH(bool, fileMode);
    QFETCH(QString, before);
    QFETCH(QString, after);
    PnlComSend *send = m_term.panel->sendSide();
    m_term.com->options.sendHex = hexBefore;
    m_term.com->options.sendFile = fileMode;
    // Needed so the send side reflects the two options set directly above.
    send->rebuild();
    send->sendBox()->setText(before);
    // One click flips sendHex and converts the box's text in the same step.
    click(send->hexButton());
    QCOMPARE(m_term.com->options.sendHex, !hexBefore);
    QCOMPARE(send->sendBox()->text(), after);
    QCOMPARE(send->hexButton()->icon().color,
             !hexBefore ? MColor::main() : QColor::fromRgba(MColor::kGrey));
}

void TestPnlComSend::fileMode()
{
    PnlComSend *send = m_term.panel->sendSide();
    std::optional<QString> answer;
    int asked = 0;
    // Stands in for the file dialog. It counts calls, checks that it is asked in open mode, and
    // answers only when answer holds a path, so an empty answer acts as a cancel.
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        ++asked;
        QCOMPARE(mode, FilePicker::Mode::open);
        if (answer)
            chosen(*answer);
    });
    // Cancelled: nothing changes.
    send->sendBox()->setText(QStringLiteral("text"));
    click(send->fileButton());
    QCOMPARE(asked, 1);
    QVERIFY(!m_term.com->options.sendFile);
    QCOMPARE(send->sendBox()->text(), QStringLiteral("text"));
    // From now on the picker answers with this path.
    answer = QStringLiteral("/data/frame.bin");
    click(send->fileButton());
    QVERIFY(m_term.com->options.sendFile);
    QCOMPARE(m_term.com->options.sendFileName, QStringLiteral("/data/frame.bin"));
    QCOMPARE(send->sendBox()->text(), QStringLiteral("/data/frame.bin"));
    // In file mode the box shows the path and is disabled.
    QVERIFY(!send->sendBox()->isEnabled());
    QCOMPARE(send->fileButton()->icon().color, MColor::main());
    // A view made again in file mode shows the send text, not the path.
    m_term.com->options.sendStr = QStringLiteral("kept");
    PnlComSend again(m_term.com);
    QCOMPARE(again.sendBox()->text(), QStringLiteral("kept"));
    // A second click asks the picker again, yet it leaves file mode, empties the box and enables
    // it.
    click(send->fileButton());
    QCOMPARE(asked, 2);
    QVERIFY(!m_term.com->options.sendFile);
    QCOMPARE(send->sendBox()->text(), QString());
    QVERIFY(send->sendBox()->isEnabled());
    // Puts back the default opener, since this lambda refers to locals that end with the test.
    FilePicker::setOpener({});
}

void TestPnlComSend::sendButtonInertWhileClosed()
{
    PnlComSend *send = m_term.panel->sendSide();
    // While the port is closed, the send button is inactive and grey.
    QVERIFY(!send->sendButton()->isActive());
    QCOMPARE(send->sendButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    send->sendBox()->setText(QStringLiteral("x"));
    // Clicking it neither records the text nor empties the box.
    click(send->sendButton());
    QVERIFY(send->sendHistory().isEmpty());
    QCOMPARE(send->sendBox()->text(), QStringLiteral("x"));
}

QTEST_MAIN(TestPnlComSend)
#include "tst_pnl_com_send.moc"
