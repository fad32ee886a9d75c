// The terminal panel with a closed port: the receive view mirroring the entry's text
// (other entries, "窗口显示", "清除", "16进制"), the save toggle and its dialog, the search
// bar and the jump to a match, "滚动显示" following the scroll position, the send side
// (history, interval field, Enter, hex conversion, file mode, repeat), the quick buttons
// and the two dialogs' checks.

#include "support/test_data.h"
#include "support/test_files.h"
#include "ui/dialogs/dlg_com_save.h"
#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_recv_view.h"
#include "ui/items/item_search_bar.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

void tap(ItemIconBtn *button)
{
    QTest::mouseClick(button->content(), Qt::LeftButton);
}

QString messageOf(DialogOverlay *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    return label ? label->text() : QString();
}

} // namespace

class TestPnlCom : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsWhatTheEntryReceived();
    void otherEntryIgnored();
    void windowShowOffThenOn();
    void cleanShowsOnlyLaterText();
    void recvHexDoesNotConvertShownText();
    void togglesAreSaved();
    void saveToggle_data();
    void saveToggle();
    void saveToggleOff();
    void searchBarFades();
    void searchJumpsToMatch();
    void matchOnLastScreen();
    void matchWhenAllTextFits();
    void searchStepsThroughMatches();
    void autoScrollFollowsScrollPosition();
    void selectAndCopy();

    void historyKeepsTen();
    void historyBrowsing();
    void arrowsOnEmptyHistory();
    void autoRepeatArrowIgnored();
    void intervalField_data();
    void intervalField();
    void repeatNeedsText();
    void repeatInFileMode();
    void enterWithPortClosed();
    void hexToggleConverts_data();
    void hexToggleConverts();
    void fileMode();
    void sendButtonInertWhileClosed();

    void quickButtonClosedPort();
    void quickEmptySlotOpensEditor();
    void quickEditAndDelete();
    void quickCmdDialogChecks_data();
    void quickCmdDialogChecks();
    void quickCmdCancelKeepsCommand();
    void saveDialogChecks_data();
    void saveDialogChecks();
    void saveDialogPicksPath();

private:
    DialogOverlay *waitForDialog(int count = 1);
    void receive(const QByteArray &bytes, Com *com = nullptr);
    void closeAllDialogs();
    QString shown() const { return m_panel->recvController().text(); }

    QTemporaryDir m_dir;
    std::shared_ptr<Com> m_com;
    std::unique_ptr<QWidget> m_window;
    PnlCom *m_panel = nullptr;
};

void TestPnlCom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(TestData::useDataDir(m_dir.path()));
}

void TestPnlCom::init()
{
    TestData::emptyQuickSlots();
    m_com = std::make_shared<Com>(QStringLiteral("/dev/ttyNone0"));
    ComManager::instance().coms = {m_com};
    MConfig::instance().fileLog = QStringLiteral("/testLog/S_%S.log");
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 600);
    auto *layout = new QVBoxLayout(m_window.get());
    m_panel = new PnlCom(m_com);
    layout->addWidget(m_panel);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPnlCom::cleanup()
{
    m_window.reset();
    m_com.reset();
    ComManager::instance().coms.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

DialogOverlay *TestPnlCom::waitForDialog(int count)
{
    if (!QTest::qWaitFor([&] { return DialogOverlay::openOn(m_window.get()).size() == count; },
                         2000))
        return nullptr;
    return DialogOverlay::openOn(m_window.get()).last();
}

void TestPnlCom::closeAllDialogs()
{
    while (!DialogOverlay::openOn(m_window.get()).isEmpty())
        DialogOverlay::openOn(m_window.get()).last()->finish(std::nullopt);
    QCoreApplication::processEvents();
}

void TestPnlCom::receive(const QByteArray &bytes, Com *com)
{
    (com ? com : m_com.get())->didRecved(bytes);
}

void TestPnlCom::showsWhatTheEntryReceived()
{
    m_com->addRecved(QStringLiteral("before|"));
    // A new panel starts with everything received so far.
    PnlCom panel(m_com);
    QCOMPARE(panel.recvController().text(), QStringLiteral("before|"));
    receive("one ");
    receive("two");
    QTRY_COMPARE(shown(), QStringLiteral("before|one two"));
    QTRY_COMPARE(panel.recvController().text(), QStringLiteral("before|one two"));
}

void TestPnlCom::otherEntryIgnored()
{
    Com other(QStringLiteral("/dev/ttyNone1"));
    receive("mine");
    QTRY_COMPARE(shown(), QStringLiteral("mine"));
    receive("theirs", &other);
    QTest::qWait(50);
    QVERIFY(!m_panel->hasPendingRecv());
    QCOMPARE(shown(), QStringLiteral("mine"));
}

void TestPnlCom::windowShowOffThenOn()
{
    receive("a");
    QTRY_COMPARE(shown(), QStringLiteral("a"));
    tap(m_panel->toolButton(PnlCom::windowTool));
    QVERIFY(!m_panel->windowShow);
    QCOMPARE(m_panel->toolButton(PnlCom::windowTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    receive("b");
    receive("c");
    QTest::qWait(60);
    QCOMPARE(shown(), QStringLiteral("a"));
    QCOMPARE(m_com->recvText(), QStringLiteral("abc"));
    tap(m_panel->toolButton(PnlCom::windowTool));
    QVERIFY(m_panel->windowShow);
    QTest::qWait(60);
    QCOMPARE(shown(), QStringLiteral("a"));
    // The next frame brings the whole text.
    receive("d");
    QTRY_COMPARE(shown(), QStringLiteral("abcd"));
}

void TestPnlCom::cleanShowsOnlyLaterText()
{
    receive("old");
    QTRY_COMPARE(shown(), QStringLiteral("old"));
    // A frame still under way when "清除" is pressed does not come back.
    receive("late");
    tap(m_panel->toolButton(PnlCom::cleanTool));
    QCOMPARE(shown(), QString());
    QCOMPARE(m_com->recvText(), QString());
    QTest::qWait(60);
    QCOMPARE(shown(), QString());
    receive("new");
    QTRY_COMPARE(shown(), QStringLiteral("new"));
}

void TestPnlCom::recvHexDoesNotConvertShownText()
{
    receive("AB");
    QTRY_COMPARE(shown(), QStringLiteral("AB"));
    tap(m_panel->toolButton(PnlCom::recvHexTool));
    QVERIFY(m_com->recvHex);
    QCOMPARE(m_panel->toolButton(PnlCom::recvHexTool)->icon().color, MColor::main());
    QCOMPARE(shown(), QStringLiteral("AB"));
    receive("C");
    QTRY_COMPARE(shown(), QStringLiteral("AB43"));
}

void TestPnlCom::togglesAreSaved()
{
    const QString file = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
    QFile::remove(file);
    tap(m_panel->toolButton(PnlCom::timeTool));
    tap(m_panel->toolButton(PnlCom::showSendTool));
    QVERIFY(m_com->recvTimeFlag);
    QVERIFY(m_com->showSend);
    const QByteArray saved = TestFiles::read(file);
    QVERIFY(saved.contains("\"rtimeflag\":true"));
    QVERIFY(saved.contains("\"showsend\":true"));
}

void TestPnlCom::saveToggle_data()
{
    QTest::addColumn<QString>("recvFileName");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("nameAfter");
    QTest::newRow("ok, template proposed") << ""
                                           << "/testLog/S_%S.log"
                                           << "ok"
                                           << "/logs/%S_%h.txt" << true << "/logs/%S_%h.txt";
    QTest::newRow("ok, own name proposed") << "/a/%S.log"
                                           << "/a/%S.log"
                                           << "ok"
                                           << "/a/%S.log" << true << "/a/%S.log";
    QTest::newRow("cancel") << ""
                            << "/testLog/S_%S.log"
                            << "cancel"
                            << "/other.log" << false << "";
    QTest::newRow("click outside") << "/keep.log"
                                   << "/keep.log"
                                   << ""
                                   << "/x.log" << false << "/keep.log";
}

void TestPnlCom::saveToggle()
{
    QFETCH(QString, recvFileName);
    QFETCH(QString, proposed);
    QFETCH(QString, key);
    QFETCH(QString, entered);
    QFETCH(bool, saving);
    QFETCH(QString, nameAfter);
    m_com->recvFileName = recvFileName;
    tap(m_panel->toolButton(PnlCom::saveTool));
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("请输入保存的文件"));
    auto *content = qobject_cast<DlgComSave *>(dialog->body());
    QVERIFY(content);
    QCOMPARE(content->nameField()->text(), proposed);
    content->nameField()->setText(entered);
    if (key.isEmpty())
        dialog->finish(std::nullopt);
    else
        QTest::mouseClick(dialog->button(key), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QTRY_COMPARE(m_com->recvSave, saving);
    QCOMPARE(m_com->recvFileName, nameAfter);
    QCOMPARE(m_panel->toolButton(PnlCom::saveTool)->icon().color,
             saving ? MColor::main() : QColor::fromRgba(MColor::kGrey));
    const QByteArray saved =
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    QVERIFY(saved.contains(saving ? "\"rsave\":true" : "\"rsave\":false"));
}

void TestPnlCom::saveToggleOff()
{
    m_com->recvSave = true;
    m_com->recvFileName = QStringLiteral("/x.log");
    tap(m_panel->toolButton(PnlCom::saveTool));
    QVERIFY(!m_com->recvSave);
    QTest::qWait(400);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QCOMPARE(m_com->recvFileName, QStringLiteral("/x.log"));
}

void TestPnlCom::searchBarFades()
{
    ItemSearchBar *bar = m_panel->searchBar();
    QVERIFY(!bar->isVisible());
    tap(m_panel->toolButton(PnlCom::searchTool));
    QCOMPARE(m_panel->searchOpacity, 1.0);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->size(), QSize(300, 34));
    QCOMPARE(m_panel->toolButton(PnlCom::searchTool)->icon().color, MColor::main());
    QTRY_VERIFY(bar->opacity() > 0.99);
    m_panel->recvController().setText(QStringLiteral("xx"));
    QTest::keyClicks(bar->field(), QStringLiteral("x"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QCOMPARE(m_panel->recvController().matchCount(), 2);
    QVERIFY(bar->field()->hasFocus());
    // "关闭" clears the search and fades the bar out.
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QCOMPARE(m_panel->searchOpacity, 0.0);
    QVERIFY(!m_panel->recvController().searchStr());
    QCOMPARE(m_panel->recvController().matchCount(), 0);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(m_panel->toolButton(PnlCom::searchTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    // The toolbar entry closes it too.
    tap(m_panel->toolButton(PnlCom::searchTool));
    m_panel->recvController().setSearchStr(QStringLiteral("x"));
    tap(m_panel->toolButton(PnlCom::searchTool));
    QVERIFY(!m_panel->recvController().searchStr());
}

void TestPnlCom::searchJumpsToMatch()
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    m_com->addRecved(text);
    receive("end");
    QTRY_COMPARE(shown(), text + QStringLiteral("end"));
    ItemRecvView *view = m_panel->recvView();
    QScrollBar *bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    m_panel->recvController().setSearchStr(QStringLiteral("line 150\n"));
    const qsizetype at = text.indexOf(QStringLiteral("line 150\n"));
    QTRY_COMPARE(bar->value(), 150);
    QCOMPARE(view->rowOfOffset(at), 150);
    QCOMPARE(m_panel->recvController().selectionBase(), at);
    QCOMPARE(m_panel->recvController().selectionExtent(), at);
    // Leaving the end turned "滚动显示" off; new data leave the view where it is.
    QVERIFY(!m_panel->autoScroll);
    receive("more");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("endmore")));
    QCOMPARE(bar->value(), 150);
}

void TestPnlCom::matchOnLastScreen()
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("row %1\n").arg(i);
    m_com->addRecved(text);
    m_panel->_setRecvText(m_com->recvText());
    QScrollBar *bar = m_panel->recvView()->verticalScrollBar();
    // The user scrolled up a little.
    bar->setValue(bar->maximum() - 40);
    const int scrolled = bar->value();
    QVERIFY(!m_panel->autoScroll);
    // The match's row lies beyond the scroll extent: the cursor goes to it, the view stays.
    const qsizetype at = text.indexOf(QStringLiteral("row 298"));
    const qint64 row = m_panel->recvView()->rowOfOffset(at);
    QVERIFY(row >= bar->maximum());
    m_panel->recvController().setSearchStr(QStringLiteral("row 298"));
    QTRY_COMPARE(m_panel->recvController().selectionBase(), at);
    QCOMPARE(m_panel->recvController().selectionExtent(), at);
    QCOMPARE(bar->value(), scrolled);
    QVERIFY(!m_panel->autoScroll);
}

void TestPnlCom::matchWhenAllTextFits()
{
    receive("short text, match here");
    QTRY_COMPARE(shown(), QStringLiteral("short text, match here"));
    QScrollBar *bar = m_panel->recvView()->verticalScrollBar();
    QCOMPARE(bar->maximum(), 0);
    m_panel->recvController().setSearchStr(QStringLiteral("match"));
    QTRY_COMPARE(m_panel->recvController().selectionBase(), 12);
    QCOMPARE(bar->value(), 0);
    // An offset that this panel did not announce (another panel's search) moves nothing.
    MEvent::instance().eventBusSend(MEventType::show_search, 3);
    QTest::qWait(20);
    QCOMPARE(m_panel->recvController().selectionBase(), 12);
}

void TestPnlCom::searchStepsThroughMatches()
{
    tap(m_panel->toolButton(PnlCom::searchTool));
    receive("abcabc");
    QTRY_COMPARE(shown(), QStringLiteral("abcabc"));
    QLineEdit *field = m_panel->searchBar()->field();
    field->setText(QStringLiteral("abc"));
    QTest::mouseClick(m_panel->searchBar()->searchButton(), Qt::LeftButton);
    QTRY_COMPARE(m_panel->recvController().selectionBase(), 0);
    QTest::mouseClick(m_panel->searchBar()->searchButton(), Qt::LeftButton);
    QTRY_COMPARE(m_panel->recvController().selectionBase(), 3);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(m_panel->recvController().selectionBase(), 0);
}

void TestPnlCom::autoScrollFollowsScrollPosition()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("x %1\n").arg(i);
    receive(text.toLatin1());
    QTRY_COMPARE(shown(), text);
    QScrollBar *bar = m_panel->recvView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 10);
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() - 1);
    QVERIFY(!m_panel->autoScroll);
    QCOMPARE(m_panel->toolButton(PnlCom::scrollTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    const int kept = bar->value();
    receive("y\ny\ny\n");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("y\ny\ny\n")));
    QCOMPARE(bar->value(), kept);
    bar->setValue(bar->maximum());
    QVERIFY(m_panel->autoScroll);
    QCOMPARE(m_panel->toolButton(PnlCom::scrollTool)->icon().color, MColor::main());
    receive("z\nz\n");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("z\nz\n")));
    QCOMPARE(bar->value(), bar->maximum());
}

void TestPnlCom::selectAndCopy()
{
    receive("hello world\nsecond line");
    QTRY_COMPARE(shown(), QStringLiteral("hello world\nsecond line"));
    ItemRecvView *view = m_panel->recvView();
    const int cw = view->charWidthPx();
    const int y = ItemRecvView::kPadding + view->rowHeight() / 2;
    const QPoint from(ItemRecvView::kPadding + 6 * cw, y);
    const QPoint to(ItemRecvView::kPadding + 6 * cw, y + view->rowHeight());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(m_panel->recvController().selectedText(), QStringLiteral("world\nsecond"));
    // The selection stays while text arrives.
    receive("!");
    QTRY_VERIFY(shown().endsWith(u'!'));
    QCOMPARE(m_panel->recvController().selectedText(), QStringLiteral("world\nsecond"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("world\nsecond"));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_panel->recvController().selectedText(), shown());
}

// Send side.

void TestPnlCom::historyKeepsTen()
{
    PnlComSend *send = m_panel->sendSide();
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
    QCOMPARE(send->sendHistory().mid(8), (QStringList{"t10", "t10"}));
}

void TestPnlCom::historyBrowsing()
{
    PnlComSend *send = m_panel->sendSide();
    QLineEdit *box = send->sendBox();
    for (const char *text : {"a", "b", "c"}) {
        box->setText(QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // From rest both keys show the oldest; Up stops at the oldest, Down at the newest.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("a"));
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("c"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("b"));
    // Sent unchanged: it moves to the newest place, once.
    QTest::keyClick(box, Qt::Key_Return);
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

void TestPnlCom::arrowsOnEmptyHistory()
{
    QLineEdit *box = m_panel->sendSide()->sendBox();
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        box->setText(QStringLiteral("typed"));
        QTest::keyClick(box, key);
        QCOMPARE(box->text(), QString());
    }
}

void TestPnlCom::autoRepeatArrowIgnored()
{
    PnlComSend *send = m_panel->sendSide();
    send->sendBox()->setText(QStringLiteral("a"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    send->sendBox()->setText(QStringLiteral("typed"));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(send->sendBox(), &repeat);
    QCOMPARE(send->sendBox()->text(), QStringLiteral("typed"));
    QCOMPARE(send->historyIndex(), -1);
}

void TestPnlCom::intervalField_data()
{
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

void TestPnlCom::intervalField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, ms);
    PnlComSend *send = m_panel->sendSide();
    QCOMPARE(send->repeatField()->text(), QStringLiteral("100"));
    send->sendBox()->setText(QStringLiteral("ping"));
    send->repeatField()->setText(typed);
    tap(send->repeatButton());
    QVERIFY(m_com->sendRepeat);
    QCOMPARE(send->repeatField()->text(), shown);
    QCOMPARE(m_com->sendRepeatMs, ms);
    QCOMPARE(m_com->sendStr, QStringLiteral("ping"));
    QVERIFY(m_com->isRepeating());
    QVERIFY(!send->repeatField()->isEnabled());
    QVERIFY(!send->sendBox()->isEnabled());
    tap(send->repeatButton());
    QVERIFY(!m_com->sendRepeat);
    QVERIFY(!m_com->isRepeating());
    QVERIFY(send->sendBox()->isEnabled());
}

void TestPnlCom::repeatNeedsText()
{
    PnlComSend *send = m_panel->sendSide();
    tap(send->repeatButton());
    QVERIFY(!m_com->sendRepeat);
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(messageOf(dialog), QStringLiteral("请输入发送内容!"));
    QVERIFY(!m_com->isRepeating());
    closeAllDialogs();
}

void TestPnlCom::repeatInFileMode()
{
    PnlComSend *send = m_panel->sendSide();
    m_com->sendFile = true;
    send->rebuild();
    tap(send->repeatButton());
    QVERIFY(m_com->sendRepeat);
    QTest::qWait(400);
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    // The empty send text starts no timer.
    QVERIFY(!m_com->isRepeating());
}

void TestPnlCom::enterWithPortClosed()
{
    PnlComSend *send = m_panel->sendSide();
    send->sendBox()->setText(QStringLiteral("hi"));
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendBox()->text(), QString());
    QCOMPARE(send->sendHistory(), QStringList{"hi"});
    QCOMPARE(m_com->sendStr, QStringLiteral("hi"));
    QVERIFY(send->sendBox()->hasFocus());
    // An empty box does nothing.
    QTest::keyClick(send->sendBox(), Qt::Key_Return);
    QCOMPARE(send->sendHistory(), QStringList{"hi"});
}

void TestPnlCom::hexToggleConverts_data()
{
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

void TestPnlCom::hexToggleConverts()
{
    QFETCH(bool, hexBefore);
    QFETCH(bool, fileMode);
    QFETCH(QString, before);
    QFETCH(QString, after);
    PnlComSend *send = m_panel->sendSide();
    m_com->sendHex = hexBefore;
    m_com->sendFile = fileMode;
    send->rebuild();
    send->sendBox()->setText(before);
    tap(send->hexButton());
    QCOMPARE(m_com->sendHex, !hexBefore);
    QCOMPARE(send->sendBox()->text(), after);
    QCOMPARE(send->hexButton()->icon().color,
             !hexBefore ? MColor::main() : QColor::fromRgba(MColor::kGrey));
}

void TestPnlCom::fileMode()
{
    PnlComSend *send = m_panel->sendSide();
    std::optional<QString> answer;
    int asked = 0;
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        ++asked;
        QCOMPARE(mode, FilePicker::Mode::open);
        if (answer)
            chosen(*answer);
    });
    // Cancelled: nothing changes.
    send->sendBox()->setText(QStringLiteral("text"));
    tap(send->fileButton());
    QCOMPARE(asked, 1);
    QVERIFY(!m_com->sendFile);
    QCOMPARE(send->sendBox()->text(), QStringLiteral("text"));
    answer = QStringLiteral("/data/frame.bin");
    tap(send->fileButton());
    QVERIFY(m_com->sendFile);
    QCOMPARE(m_com->sendFileName, QStringLiteral("/data/frame.bin"));
    QCOMPARE(send->sendBox()->text(), QStringLiteral("/data/frame.bin"));
    QVERIFY(!send->sendBox()->isEnabled());
    QCOMPARE(send->fileButton()->icon().color, MColor::main());
    // A view made again in file mode shows the send text, not the path.
    m_com->sendStr = QStringLiteral("kept");
    PnlComSend again(m_com);
    QCOMPARE(again.sendBox()->text(), QStringLiteral("kept"));
    tap(send->fileButton());
    QCOMPARE(asked, 2);
    QVERIFY(!m_com->sendFile);
    QCOMPARE(send->sendBox()->text(), QString());
    QVERIFY(send->sendBox()->isEnabled());
    FilePicker::setOpener({});
}

void TestPnlCom::sendButtonInertWhileClosed()
{
    PnlComSend *send = m_panel->sendSide();
    QVERIFY(!send->sendButton()->hasTap());
    QCOMPARE(send->sendButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    send->sendBox()->setText(QStringLiteral("x"));
    tap(send->sendButton());
    QVERIFY(send->sendHistory().isEmpty());
    QCOMPARE(send->sendBox()->text(), QStringLiteral("x"));
}

// Quick buttons.

void TestPnlCom::quickButtonClosedPort()
{
    QuickCmdManager::instance().cmds.first()->copy(
        QuickCmd(true, QStringLiteral("AT"), QStringLiteral("AT"), false, true));
    PnlQuickButtons *quick = m_panel->quickButtons();
    quick->showQuickButtonList();
    QCOMPARE(quick->buttons().size(), 10);
    QCOMPARE(quick->buttons().first()->child()->size(), QSize(70, 30));
    QCOMPARE(quick->buttons().first()->child()->toolTip(), QStringLiteral("AT"));
    QTest::mouseClick(quick->buttons().first(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(messageOf(dialog), QStringLiteral("请先连接串口!"));
    closeAllDialogs();
    QCOMPARE(m_com->comState.sendCount, 0);
}

void TestPnlCom::quickEmptySlotOpensEditor()
{
    PnlQuickButtons *quick = m_panel->quickButtons();
    QTest::mouseClick(quick->buttons().at(3), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("快捷发送编辑"));
    QVERIFY(!dialog->button(QStringLiteral("delete")));
    auto *content = qobject_cast<DlgQuickCmdEdit *>(dialog->body());
    QVERIFY(content);
    QCOMPARE(content->nameRow()->text(), QString());
    QVERIFY(!content->isHex);
    content->nameRow()->setText(QStringLiteral("Reset"));
    content->sendRow()->setText(QStringLiteral("01 02"));
    tap(content->hexButton());
    QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(3);
    QVERIFY(cmd->enable);
    QCOMPARE(cmd->name, QStringLiteral("Reset"));
    QCOMPARE(cmd->sendStr, QStringLiteral("01 02"));
    QVERIFY(cmd->isHex);
    QVERIFY(!cmd->addReturn);
    QCOMPARE(quick->buttons().at(3)->child()->toolTip(), QStringLiteral("Reset"));
    QVERIFY(TestFiles::read(QuickCmdManager::filePath()).contains("\"name\":\"Reset\""));
}

void TestPnlCom::quickEditAndDelete()
{
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(1);
    cmd->copy(QuickCmd(true, QStringLiteral("Q"), QStringLiteral("q"), false, false));
    PnlQuickButtons *quick = m_panel->quickButtons();
    quick->showQuickButtonList();
    // A right tap edits a defined command: "删除", OK, cancel.
    QTest::mouseClick(quick->buttons().at(1), Qt::RightButton);
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->buttons().size(), 3);
    QTest::mouseClick(dialog->button(QStringLiteral("delete")), Qt::LeftButton);
    DialogOverlay *confirm = waitForDialog();
    QVERIFY(confirm);
    QCOMPARE(messageOf(confirm), QStringLiteral("确定删除快捷发送吗?"));
    QTest::mouseClick(confirm->button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(cmd->enable);
    QTest::mouseClick(quick->buttons().at(1), Qt::RightButton);
    QVERIFY(waitForDialog());
    QTest::mouseClick(DialogOverlay::openOn(m_window.get()).last()->button("delete"),
                      Qt::LeftButton);
    confirm = waitForDialog();
    QVERIFY(confirm);
    QTest::mouseClick(confirm->button(QStringLiteral("ok")), Qt::LeftButton);
    QTRY_VERIFY(!cmd->enable);
    QCOMPARE(cmd->name, QString());
    QCOMPARE(QuickCmdManager::instance().cmds.at(1), cmd);
    QCOMPARE(QuickCmdManager::instance().cmds.size(), 10);
}

void TestPnlCom::quickCmdDialogChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("both empty") << ""
                                << ""
                                << "请输入发送数据!";
    QTest::newRow("name empty") << ""
                                << "AT"
                                << "请输入名称!";
    QTest::newRow("blanks") << " "
                            << "  "
                            << "";
}

void TestPnlCom::quickCmdDialogChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, data);
    QFETCH(QString, refusal);
    DlgQuickCmdEdit dlg(QStringLiteral("old"), QStringLiteral("old"), false, false);
    dlg.nameRow()->setText(name);
    dlg.sendRow()->setText(data);
    const std::optional<QString> result = dlg.runCheck();
    QCOMPARE(result.value_or(QString()), refusal);
    QCOMPARE(dlg.name, refusal.isEmpty() ? name : QStringLiteral("old"));
    QCOMPARE(dlg.sendStr, refusal.isEmpty() ? data : QStringLiteral("old"));
}

void TestPnlCom::quickCmdCancelKeepsCommand()
{
    const std::shared_ptr<QuickCmd> cmd = QuickCmdManager::instance().cmds.at(0);
    cmd->copy(QuickCmd(true, QStringLiteral("N"), QStringLiteral("d"), false, false));
    m_panel->quickButtons()->editQuickCmd(cmd);
    DialogOverlay *dialog = waitForDialog();
    QVERIFY(dialog);
    auto *content = qobject_cast<DlgQuickCmdEdit *>(dialog->body());
    tap(content->hexButton());
    QVERIFY(content->isHex);
    QCOMPARE(content->sendRow()->text(), QStringLiteral("d"));
    QTest::mouseClick(dialog->button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
    QVERIFY(!cmd->isHex);
}

void TestPnlCom::saveDialogChecks_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << ""
                           << "请输入保存文件";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("template") << "/log/%S_%Y.txt"
                              << "";
}

void TestPnlCom::saveDialogChecks()
{
    QFETCH(QString, entered);
    QFETCH(QString, refusal);
    DlgComSave dlg(QStringLiteral("/proposed/%S.log"));
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("/proposed/%S.log"));
    dlg.nameField()->setText(entered);
    QCOMPARE(dlg.runCheck().value_or(QString()), refusal);
    QCOMPARE(dlg.fileName, refusal.isEmpty() ? entered : QStringLiteral("/proposed/%S.log"));
}

void TestPnlCom::saveDialogPicksPath()
{
    std::optional<QString> answer = QStringLiteral("C:\\logs\\a.txt");
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        QCOMPARE(mode, FilePicker::Mode::save);
        if (answer)
            chosen(*answer);
    });
    DlgComSave dlg(QStringLiteral("/t/%S.log"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    tap(dlg.fileButton());
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("C:/logs/a.txt"));
    answer.reset();
    tap(dlg.fileButton());
    QCOMPARE(dlg.nameField()->text(), QStringLiteral("C:/logs/a.txt"));
    FilePicker::setOpener({});
}

QTEST_MAIN(TestPnlCom)
#include "tst_pnl_com.moc"
