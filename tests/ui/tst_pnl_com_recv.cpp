// The terminal panel with a closed port, receive side: the receive view mirroring the
// entry's text (other entries, "窗口显示", "清除", "16进制"), the save toggle and its dialog,
// the search bar and the jump to a match, "滚动显示" following the scroll position, new
// text painted by moving what is on screen and drawing only the new rows, and selecting and
// copying.

#include "support/bus_recorder.h"
#include "support/terminal_window.h"
#include "vl_lib/com/managers.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_save.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_recv_view.h"
#include "ui/items/item_search_bar.h"
#include "ui/panels/pnl_com.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_color.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <memory>

using namespace UiSteps;

// Drives a PnlCom attached to a Com whose port stays closed. Bytes are fed in through the entry's
// didRecved, and the tests check what the panel's receive controller, view, scroll bar and toolbar
// icons then show. Each test gets fresh Managers, a data directory in the shared temporary
// directory and a newly opened terminal window from init. Cleanup closes that window before the
// managers are reset. Text reaches the panel through a delivery step and a flush timer rather than
// at once. So checks on shown text use QTRY_ macros, or BusRecorder::waitForDelivery before
// asserting that nothing is still pending.
class TestPnlComRecv : public QObject {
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
    void decodedTextKeepsItsStyles();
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
    void followingPaintsOnlyNewRows_data();
    void followingPaintsOnlyNewRows();
    void selectAndCopy();

private:
    // Feeds bytes as if the entry's port had received them. With no entry given, it feeds the one
    // the window's panel is attached to.
    void receive(const QByteArray &bytes, Com *com = nullptr);
    // Text the window's panel shows right now, read from its receive controller rather than from
    // the entry's stored recvText.
    QString shown() const { return m_term.panel->recvController().text(); }

    // One directory for the whole run. Every test's init points the data directory at this same
    // path, so files such as comList.jsn are shared between tests.
    QTemporaryDir m_dir;
    // Kept optional so that init can build a fresh set for each test and cleanup can destroy it at
    // a chosen moment.
    std::optional<Managers> m_managers;
    // Holds the window, its PnlCom and the Com entry it shows. openClosedPort sets these up with
    // the port left closed.
    TerminalWindow m_term;
};

void TestPnlComRecv::initTestCase()
{
    // A failure in initTestCase stops the whole run, so no test starts without a usable directory.
    QVERIFY(m_dir.isValid());
}

void TestPnlComRecv::init()
{
    // Built before the data directory and the window, the reverse of the order cleanup tears them
    // down in.
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    QVERIFY(m_term.openClosedPort());
}

void TestPnlComRecv::cleanup()
{
    // The window with its panel is closed before the managers it was created against are reset.
    m_term.close();
    m_managers.reset();
}

void TestPnlComRecv::receive(const QByteArray &bytes, Com *com)
{
    (com ? com : m_term.com.get())->didRecved(bytes);
}

void TestPnlComRecv::showsWhatTheEntryReceived()
{
    // Stored on the entry before the second panel exists, so that panel must take it in its
    // constructor.
    m_term.com->addRecved(QStringLiteral("before|"));
    // A new panel starts with everything received so far.
    PnlCom panel(m_term.com);
    QCOMPARE(panel.recvController().text(), QStringLiteral("before|"));
    // The window's panel is on screen, so it picks up both pieces after the stored text.
    receive("one ");
    receive("two");
    QTRY_COMPARE(shown(), QStringLiteral("before|one two"));
    // A panel that is not on screen takes nothing until it shows, then all it missed.
    QCOMPARE(panel.recvController().text(), QStringLiteral("before|"));
    panel.show();
    QTRY_COMPARE(panel.recvController().text(), QStringLiteral("before|one two"));
}

void TestPnlComRecv::otherEntryIgnored()
{
    // A second entry for another device path, which no panel here is attached to.
    Com other(QStringLiteral("/dev/ttyNone1"));
    receive("mine");
    QTRY_COMPARE(shown(), QStringLiteral("mine"));
    receive("theirs", &other);
    // Waiting for delivery first means the empty pending state proves the panel dropped the other
    // entry's text, not that it had not arrived yet.
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(!m_term.panel->hasPendingRecv());
    QCOMPARE(shown(), QStringLiteral("mine"));
}

void TestPnlComRecv::windowShowOffThenOn()
{
    receive("a");
    QTRY_COMPARE(shown(), QStringLiteral("a"));
    // Turning "窗口显示" off greys its icon and stops the view from taking new text.
    click(m_term.panel->toolButton(PnlCom::windowTool));
    QVERIFY(!m_term.panel->windowShow);
    QCOMPARE(m_term.panel->toolButton(PnlCom::windowTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    receive("b");
    receive("c");
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(shown(), QStringLiteral("a"));
    // The entry still stores all three pieces while the view stays at "a".
    QCOMPARE(m_term.com->recvText(), QStringLiteral("abc"));
    // What came meanwhile waits for the next frame: no update is under way.
    QVERIFY(m_term.panel->hasPendingRecv());
    QVERIFY(!m_term.panel->flushTimer()->isActive());
    // Turning the display back on does not by itself start an update, so the view still shows only
    // "a".
    click(m_term.panel->toolButton(PnlCom::windowTool));
    QVERIFY(m_term.panel->windowShow);
    QVERIFY(!m_term.panel->flushTimer()->isActive());
    QCOMPARE(shown(), QStringLiteral("a"));
    // The next frame brings the whole text.
    receive("d");
    QTRY_COMPARE(shown(), QStringLiteral("abcd"));
}

void TestPnlComRecv::decodedTextKeepsItsStyles()
{
    // UTF-8 decoding and ANSI interpretation are set on the options and then applied through
    // syncSettings.
    m_term.com->options.encoding = TextEncoding::Utf8;
    m_term.com->options.ansi = true;
    m_term.com->syncSettings();
    const MyTextControll &view = m_term.panel->recvController();
    // The colour sequences become a style span rather than text. The trailing byte begins a
    // character whose remaining bytes come in the next call, so the decoder must carry the partial
    // character across calls.
    receive("\x1b[31mred\x1b[0m \xe6");
    receive("\xb8\xa9 10%");
    QTRY_COMPARE(shown(), QStringLiteral("red 温 10%"));
    // Only "red" carries a style: one span over offsets 0 to 3 with foreground palette index 1.
    // The text after the reset has no span.
    TextStyle red;
    red.fg = TextStyle::indexed(1);
    QCOMPARE(view.spans(), (QList<StyleSpan>{{0, 3, red}}));
    // The device rewrites its last line; the view takes back what it had shown.
    receive("\r\x1b[K\x1b[31m");
    receive("done\x1b[0m\n");
    QTRY_COMPARE(shown(), QStringLiteral("done\n"));
    // The span is checked relative to view.base(), so its offsets are not assumed to start at zero
    // once the last line has been taken back and rewritten.
    QCOMPARE(view.spans(), (QList<StyleSpan>{{view.base(), view.base() + 4, red}}));
    // A panel made now takes the whole text with its styles.
    PnlCom panel(m_term.com);
    QCOMPARE(panel.recvController().text(), QStringLiteral("done\n"));
    QCOMPARE(panel.recvController().spans().size(), 1);
    QCOMPARE(panel.recvController().spans().first().style, red);
}

void TestPnlComRecv::cleanShowsOnlyLaterText()
{
    receive("old");
    QTRY_COMPARE(shown(), QStringLiteral("old"));
    // A frame still under way when "清除" is pressed does not come back.
    receive("late");
    // "清除" empties the view and the entry's stored text in the same click.
    click(m_term.panel->toolButton(PnlCom::cleanTool));
    QCOMPARE(shown(), QString());
    QCOMPARE(m_term.com->recvText(), QString());
    // After the late frame's delivery settles and nothing is pending, the view must still be
    // empty.
    QVERIFY(BusRecorder::waitForDelivery());
    QTRY_VERIFY(!m_term.panel->hasPendingRecv());
    QCOMPARE(shown(), QString());
    receive("new");
    QTRY_COMPARE(shown(), QStringLiteral("new"));
}

void TestPnlComRecv::recvHexDoesNotConvertShownText()
{
    receive("AB");
    QTRY_COMPARE(shown(), QStringLiteral("AB"));
    // Hex mode colours the icon as active but leaves the shown "AB" alone. Only later bytes are
    // shown as hex, so "C" appears as 43 directly after "AB".
    click(m_term.panel->toolButton(PnlCom::recvHexTool));
    QVERIFY(m_term.com->options.recvHex);
    QCOMPARE(m_term.panel->toolButton(PnlCom::recvHexTool)->icon().color, MColor::main());
    QCOMPARE(shown(), QStringLiteral("AB"));
    receive("C");
    QTRY_COMPARE(shown(), QStringLiteral("AB43"));
}

void TestPnlComRecv::togglesAreSaved()
{
    const QString file = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
    // Removed first, so the checks below can pass only on what the two clicks write.
    QFile::remove(file);
    click(m_term.panel->toolButton(PnlCom::timeTool));
    click(m_term.panel->toolButton(PnlCom::showSendTool));
    QVERIFY(m_term.com->options.recvTimeFlag);
    QVERIFY(m_term.com->options.showSend);
    // Each toggle is stored at once. The file holds the two options under the keys rtimeflag and
    // showsend.
    const QByteArray saved = TestFiles::read(file);
    QVERIFY(saved.contains("\"rtimeflag\":true"));
    QVERIFY(saved.contains("\"showsend\":true"));
}

void TestPnlComRecv::saveToggle_data()
{
    // Each row gives the stored name before the click, the name the dialog must propose, the
    // button to press, the name typed, whether saving ends up on, and the stored name afterwards.
    // An empty key means the overlay is dismissed without a button. With no stored name a template
    // is proposed. Only "ok" turns saving on and keeps the typed name. After "cancel" or a
    // dismissal the name is the one set before.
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

void TestPnlComRecv::saveToggle()
{
    QFETCH(QString, recvFileName);
    QFETCH(QString, proposed);
    QFETCH(QString, key);
    QFETCH(QString, entered);
    QFETCH(bool, saving);
    QFETCH(QString, nameAfter);
    // Set directly on the options, so the dialog's proposal depends only on this row.
    m_term.com->options.recvFileName = recvFileName;
    click(m_term.panel->toolButton(PnlCom::saveTool));
    DialogOverlay *dialog = waitForDialog(m_term.window.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("请输入保存的文件"));
    auto *content = qobject_cast<DlgComSave *>(dialog->body());
    QVERIFY(content);
    QCOMPARE(content->nameField()->text(), proposed);
    content->nameField()->setText(entered);
    // An empty key closes the overlay with no result, as a click outside it would.
    if (key.isEmpty())
        dialog->finish(std::nullopt);
    else
        QTest::mouseClick(dialog->button(key), Qt::LeftButton);
    // The overlay must be gone first. recvSave is then awaited with QTRY, since it may change only
    // as the dialog finishes.
    QTRY_VERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    QTRY_COMPARE(m_term.com->options.recvSave, saving);
    QCOMPARE(m_term.com->options.recvFileName, nameAfter);
    QCOMPARE(m_term.panel->toolButton(PnlCom::saveTool)->icon().color,
             saving ? MColor::main() : QColor::fromRgba(MColor::kGrey));
    const QByteArray saved =
        TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    // Either outcome is written to comList.jsn under the rsave key.
    QVERIFY(saved.contains(saving ? "\"rsave\":true" : "\"rsave\":false"));
}

void TestPnlComRecv::saveToggleOff()
{
    m_term.com->options.recvSave = true;
    m_term.com->options.recvFileName = QStringLiteral("/x.log");
    // With saving already on, one click turns it off straight away without asking for a name.
    click(m_term.panel->toolButton(PnlCom::saveTool));
    QVERIFY(!m_term.com->options.recvSave);
    // Waiting for requested dialogs and finding none open shows that no dialog was asked for. The
    // stored file name is left as it was.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_term.window.get()).isEmpty());
    QCOMPARE(m_term.com->options.recvFileName, QStringLiteral("/x.log"));
}

void TestPnlComRecv::searchBarFades()
{
    ItemSearchBar *bar = m_term.panel->searchBar();
    QVERIFY(!bar->isVisible());
    // The target opacity jumps to 1 at once, but the bar's own opacity climbs towards it. So the
    // size and icon colour are checked straight away and the opacity only with QTRY.
    click(m_term.panel->toolButton(PnlCom::searchTool));
    QCOMPARE(m_term.panel->searchOpacity, 1.0);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->size(), QSize(300, 34));
    QCOMPARE(m_term.panel->toolButton(PnlCom::searchTool)->icon().color, MColor::main());
    QTRY_VERIFY(bar->opacity() > 0.99);
    // Searching "x" in "xx" finds two matches, and Return leaves the focus in the field.
    m_term.panel->recvController().setText(QStringLiteral("xx"));
    QTest::keyClicks(bar->field(), QStringLiteral("x"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QCOMPARE(m_term.panel->recvController().matchCount(), 2);
    QVERIFY(bar->field()->hasFocus());
    // "关闭" clears the search and fades the bar out.
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QCOMPARE(m_term.panel->searchOpacity, 0.0);
    QVERIFY(!m_term.panel->recvController().searchStr());
    QCOMPARE(m_term.panel->recvController().matchCount(), 0);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(m_term.panel->toolButton(PnlCom::searchTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    // The toolbar entry closes it too.
    click(m_term.panel->toolButton(PnlCom::searchTool));
    // With a search set, a second click on the toolbar entry clears it just as "关闭" does.
    m_term.panel->recvController().setSearchStr(QStringLiteral("x"));
    click(m_term.panel->toolButton(PnlCom::searchTool));
    QVERIFY(!m_term.panel->recvController().searchStr());
}

void TestPnlComRecv::searchJumpsToMatch()
{
    QString text;
    // 400 lines of "line N" make the text far taller than the view, so after delivery the scroll
    // bar sits at its maximum.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    m_term.com->addRecved(text);
    receive("end");
    QTRY_COMPARE(shown(), text + QStringLiteral("end"));
    ItemRecvView *view = m_term.panel->recvView();
    QScrollBar *bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    m_term.panel->recvController().setSearchStr(QStringLiteral("line 150\n"));
    const qsizetype at = text.indexOf(QStringLiteral("line 150\n"));
    // Each line fills one row, so the match is on row 150 and the row-counted scroll bar moves
    // there. The cursor collapses to the start of the match, with base and extent both at that
    // offset.
    QTRY_COMPARE(bar->value(), 150);
    QCOMPARE(view->rowOfOffset(at), 150);
    QCOMPARE(m_term.panel->recvController().selectionBase(), at);
    QCOMPARE(m_term.panel->recvController().selectionExtent(), at);
    // Leaving the end turned "滚动显示" off; new data leave the view where it is.
    QVERIFY(!m_term.panel->autoScroll);
    receive("more");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("endmore")));
    QCOMPARE(bar->value(), 150);
}

void TestPnlComRecv::matchOnLastScreen()
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("row %1\n").arg(i);
    m_term.com->addRecved(text);
    // Loads the whole stored text into the panel directly, with no delivery step.
    m_term.panel->_setRecvText(m_term.com->recvText());
    QScrollBar *bar = m_term.panel->recvView()->verticalScrollBar();
    // The user scrolled up a little.
    bar->setValue(bar->maximum() - 40);
    const int scrolled = bar->value();
    // Any scroll value below the maximum turns autoScroll off.
    QVERIFY(!m_term.panel->autoScroll);
    // The match's row lies beyond the scroll extent: the cursor goes to it, the view stays.
    const qsizetype at = text.indexOf(QStringLiteral("row 298"));
    const qint64 row = m_term.panel->recvView()->rowOfOffset(at);
    // Rows on the last screen can never reach the top of the view, so the match's row is at or
    // past the largest scroll value.
    QVERIFY(row >= bar->maximum());
    m_term.panel->recvController().setSearchStr(QStringLiteral("row 298"));
    QTRY_COMPARE(m_term.panel->recvController().selectionBase(), at);
    QCOMPARE(m_term.panel->recvController().selectionExtent(), at);
    QCOMPARE(bar->value(), scrolled);
    QVERIFY(!m_term.panel->autoScroll);
}

void TestPnlComRecv::matchWhenAllTextFits()
{
    receive("short text, match here");
    QTRY_COMPARE(shown(), QStringLiteral("short text, match here"));
    QScrollBar *bar = m_term.panel->recvView()->verticalScrollBar();
    // A maximum of 0 means the text fits and nothing can scroll.
    QCOMPARE(bar->maximum(), 0);
    m_term.panel->recvController().setSearchStr(QStringLiteral("match"));
    // "short text, " is 12 characters long, so the match starts at offset 12.
    QTRY_COMPARE(m_term.panel->recvController().selectionBase(), 12);
    QCOMPARE(bar->value(), 0);
    // An offset that this panel did not announce (another panel's search) moves nothing.
    MEvent::instance().eventBusSend(MEventType::show_search, 3);
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(m_term.panel->recvController().selectionBase(), 12);
}

void TestPnlComRecv::searchStepsThroughMatches()
{
    // In "abcabc" the matches start at 0 and 3. Each press of the search button moves to the next
    // one, and after the last match Return wraps back to offset 0.
    click(m_term.panel->toolButton(PnlCom::searchTool));
    receive("abcabc");
    QTRY_COMPARE(shown(), QStringLiteral("abcabc"));
    QLineEdit *field = m_term.panel->searchBar()->field();
    field->setText(QStringLiteral("abc"));
    QTest::mouseClick(m_term.panel->searchBar()->searchButton(), Qt::LeftButton);
    QTRY_COMPARE(m_term.panel->recvController().selectionBase(), 0);
    QTest::mouseClick(m_term.panel->searchBar()->searchButton(), Qt::LeftButton);
    QTRY_COMPARE(m_term.panel->recvController().selectionBase(), 3);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(m_term.panel->recvController().selectionBase(), 0);
}

void TestPnlComRecv::autoScrollFollowsScrollPosition()
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("x %1\n").arg(i);
    receive(text.toLatin1());
    QTRY_COMPARE(shown(), text);
    QScrollBar *bar = m_term.panel->recvView()->verticalScrollBar();
    // The text must scroll by more than a few rows, so that one row up is a real move away from
    // the end.
    QVERIFY(bar->maximum() > 10);
    QCOMPARE(bar->value(), bar->maximum());
    // One row above the end is enough to turn autoScroll off and grey the "滚动显示" icon.
    bar->setValue(bar->maximum() - 1);
    QVERIFY(!m_term.panel->autoScroll);
    QCOMPARE(m_term.panel->toolButton(PnlCom::scrollTool)->icon().color,
             QColor::fromRgba(MColor::kGrey));
    const int kept = bar->value();
    // The new lines raise the maximum, but the value stays where it was left.
    receive("y\ny\ny\n");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("y\ny\ny\n")));
    QCOMPARE(bar->value(), kept);
    // Going back to the maximum turns autoScroll on again, and later lines keep the view at the
    // end.
    bar->setValue(bar->maximum());
    QVERIFY(m_term.panel->autoScroll);
    QCOMPARE(m_term.panel->toolButton(PnlCom::scrollTool)->icon().color, MColor::main());
    receive("z\nz\n");
    QTRY_VERIFY(shown().endsWith(QStringLiteral("z\nz\n")));
    QCOMPARE(bar->value(), bar->maximum());
}

void TestPnlComRecv::followingPaintsOnlyNewRows_data()
{
    // Each row gives the text received first, the frames received one at a time, and whether each
    // frame must repaint fewer than half the visible rows. screens is 80 lines, more than one
    // screen. atCap grows until it is at most 100 bytes short of Com::kMaxRecvText. Its three
    // frames add 8 + 8 + 152 bytes, so the text passes the cap and its head is dropped. A whole
    // screen received at once may repaint every row, so that row expects no saving.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<bool>("fewRows");
    QByteArray screens;
    for (int i = 0; i < 80; ++i)
        screens += "line " + QByteArray::number(i) + "\r\n";
    QByteArray atCap;
    while (atCap.size() < Com::kMaxRecvText - 100)
        atCap += "capped line " + QByteArray::number(atCap.size()) + "\r\n";
    QTest::newRow("a line a frame")
        << screens << QByteArrayList{"new 1\r\n", "new 2\r\n", "new 3\r\n"} << true;
    QTest::newRow("the last row grows")
        << screens << QByteArrayList{"abc", "def", "\r\nghi"} << true;
    QTest::newRow("CR and LF in two frames")
        << screens << QByteArrayList{"x\r", "\ny\r\n", "z"} << true;
    QTest::newRow("a line that wraps")
        << screens << QByteArrayList{QByteArray(300, 'w'), "\r\nafter"} << true;
    QTest::newRow("the text fits the view")
        << QByteArray("top\r\n") << QByteArrayList{"a\r\n", "b", "c\r\n"} << true;
    QTest::newRow("more than a screen at once")
        << screens << QByteArrayList{screens, "tail"} << false;
    // The head of the text is dropped with every frame.
    QTest::newRow("text at its cap")
        << atCap << QByteArrayList{"over 1\r\n", "over 2\r\n", QByteArray(150, 'o') + "\r\n"}
        << true;
}

void TestPnlComRecv::followingPaintsOnlyNewRows()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, frames);
    QFETCH(bool, fewRows);
    ItemRecvView *view = m_term.panel->recvView();
    // What the window shows (its backing store) against the view and its scroll bar drawn
    // afresh.
    auto onScreen = [&] {
        const QPoint at = view->mapTo(m_term.window.get(), QPoint(0, 0));
        return m_term.window->screen()
            ->grabWindow(m_term.window->winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // grab renders the view anew. Comparing it with the window's pixels catches rows that were
    // moved on screen but came out wrong.
    auto afresh = [&] { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    receive(before);
    // Before any frame, the window must be exposed and match a fresh render, so any later
    // difference comes from the frames.
    QTRY_VERIFY(!m_term.panel->hasPendingRecv());
    QVERIFY(QTest::qWaitForWindowExposed(m_term.window.get()));
    QTRY_COMPARE(onScreen(), afresh());
    for (const QByteArray &frame : frames) {
        // paintedRows counts rows drawn so far. Its rise across one frame is the number of rows
        // that frame repainted.
        const qint64 painted = view->paintedRows();
        receive(frame);
        QTRY_VERIFY(!m_term.panel->hasPendingRecv());
        QTRY_VERIFY(view->paintedRows() > painted);
        // Lets any paint still queued finish before the count is read and the window is grabbed.
        QCoreApplication::processEvents();
        const qint64 rows = view->paintedRows() - painted;
        // The view must equal the entry's text even after the head has been dropped at the cap.
        QCOMPARE(shown(), m_term.com->recvText());
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        if (fewRows)
            QVERIFY2(rows < view->visibleRows() / 2, qPrintable(QString::number(rows)));
        QCOMPARE(onScreen(), afresh());
    }
}

void TestPnlComRecv::selectAndCopy()
{
    receive("hello world\nsecond line");
    QTRY_COMPARE(shown(), QStringLiteral("hello world\nsecond line"));
    ItemRecvView *view = m_term.panel->recvView();
    // Both points sit 6 columns in from the padding, in the middle of the first and second rows.
    // "hello " is 6 characters, so the press lands on the "w" of "world". The release lands just
    // after "second", giving "world\nsecond".
    const int cw = view->charWidthPx();
    const int y = ItemRecvView::kPadding + view->rowHeight() / 2;
    const QPoint from(ItemRecvView::kPadding + 6 * cw, y);
    const QPoint to(ItemRecvView::kPadding + 6 * cw, y + view->rowHeight());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // Built by hand so that the move carries Qt::LeftButton as a held button, as a drag does.
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(m_term.panel->recvController().selectedText(), QStringLiteral("world\nsecond"));
    // The selection stays while text arrives.
    receive("!");
    QTRY_VERIFY(shown().endsWith(u'!'));
    QCOMPARE(m_term.panel->recvController().selectedText(), QStringLiteral("world\nsecond"));
    // Ctrl+C on the view puts the selection on the system clipboard.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("world\nsecond"));
    // Ctrl+A selects the whole shown text.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_term.panel->recvController().selectedText(), shown());
}

QTEST_MAIN(TestPnlComRecv)
#include "tst_pnl_com_recv.moc"
