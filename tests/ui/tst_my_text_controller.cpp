// The receive view's text controller without a window: search stepping, wrap, matches that
// never overlap, case, announcements, and the incremental bookkeeping (matches, lines and
// rows kept while text is appended and dropped at the head) against a fresh computation.
// Lines end at CR LF, a lone CR or a lone LF, also when a CR LF is split between two
// frames, while the text (and so the search and its offsets) keeps every character.

#include "support/bus_recorder.h"
#include "ui/my_text_controller.h"
#include "ui/recv_lines.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/text/text_style.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Non-overlapping matches found left to right from the start: the reference.
QList<qsizetype> scan(const QString &text, const QString &search)
{
    QList<qsizetype> found;
    for (qsizetype p = text.indexOf(search); p >= 0 && !search.isEmpty();
         p = text.indexOf(search, p + search.size()))
        found.append(p);
    return found;
}

QList<int> announced(const BusRecorder &bus)
{
    QList<int> offsets;
    for (const MyBusEvent &event : bus.events())
        if (event.type == MEventType::show_search)
            offsets.append(event.data.toInt());
    return offsets;
}

// The rows of a text wrapped at cols, as [start, end) pairs, lines ending at CR LF, CR or
// LF: the reference.
QList<std::pair<qint64, qint64>> rowsOf(const QString &text, int cols)
{
    QList<std::pair<qint64, qint64>> rows;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        qsizetype at = start;
        do {
            rows.append({at, std::min(at + cols, end)});
            at += cols;
        } while (at < end);
        if (end == text.size())
            break;
        start = end + (text.mid(end, 2) == QStringLiteral("\r\n") ? 2 : 1);
    }
    return rows;
}

// What the view shows: the text of each row.
QStringList shownRows(const MyTextControll &ctrl)
{
    QStringList shown;
    const RecvLines &lines = ctrl.lines();
    for (qint64 r = 0; r < lines.rowCount(); ++r) {
        const RecvLines::Row row = lines.row(r);
        shown.append(ctrl.text().mid(ctrl.toLocal(row.start), row.end - row.start));
    }
    return shown;
}

} // namespace

class TestMyTextController : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    // Events of the test before are delivered before a test records the bus.
    void init() { QCoreApplication::sendPostedEvents(); }
    void stepsAndWraps();
    void matchesNeverOverlap();
    void caseSensitive();
    void noMatchAnnouncesNothing();
    void newSearchStartsAtFirst();
    void absentSearchClearsMatches();
    void currentIndexBeyondMatches();
    void newTextIsHighlightedWithoutJump();
    void announcedOffsetFollowsDroppedHead();
    void incrementalMatchesEqualFreshScan_data();
    void incrementalMatchesEqualFreshScan();
    void rowsFollowAppendsAndDrops_data();
    void rowsFollowAppendsAndDrops();
    void selectionSurvivesDroppedHead();
    void lineEnds_data();
    void lineEnds();
    void spansFollowTheText();
    void styledAppendsAndRetractsMatchAFreshView_data();
    void styledAppendsAndRetractsMatchAFreshView();
};

void TestMyTextController::stepsAndWraps()
{
    BusRecorder bus;
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("abcabc"));
    ctrl.setSearchStr(QStringLiteral("abc"));
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{0, 3}));
    QCOMPARE(ctrl.searchIdx(), 0);
    QCOMPARE(ctrl.matchColor(0), MyTextControll::kCurrentMatch);
    QCOMPARE(ctrl.matchColor(1), MyTextControll::kOtherMatch);
    ctrl.setSearchStr(QStringLiteral("abc"));
    QCOMPARE(ctrl.searchIdx(), 1);
    QCOMPARE(ctrl.matchColor(1), MyTextControll::kCurrentMatch);
    ctrl.setSearchStr(QStringLiteral("abc"));
    QCOMPARE(ctrl.searchIdx(), 0);
    QVERIFY(!ctrl.scrollPending);
    QTRY_COMPARE(announced(bus), (QList<int>{0, 3, 0}));
}

void TestMyTextController::matchesNeverOverlap()
{
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("aaaa"));
    ctrl.setSearchStr(QStringLiteral("aa"));
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{0, 2}));
    ctrl.setText(QStringLiteral("aaa"));
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{0}));
}

void TestMyTextController::caseSensitive()
{
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("abc"));
    ctrl.setSearchStr(QStringLiteral("ABC"));
    QVERIFY(ctrl.searchPositions().isEmpty());
}

void TestMyTextController::noMatchAnnouncesNothing()
{
    BusRecorder bus;
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("hello"));
    ctrl.setSearchStr(QStringLiteral("xyz"));
    QVERIFY(!ctrl.scrollPending);
    // Text that arrives later is highlighted, without a jump.
    ctrl.appendText(u"xyz");
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{5}));
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(announced(bus).isEmpty());
}

void TestMyTextController::newSearchStartsAtFirst()
{
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("ab ab ab"));
    ctrl.setSearchStr(QStringLiteral("ab"));
    ctrl.setSearchStr(QStringLiteral("ab"));
    QCOMPARE(ctrl.searchIdx(), 1);
    ctrl.setSearchStr(QStringLiteral("b"));
    QCOMPARE(ctrl.searchIdx(), 0);
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{1, 4, 7}));
}

void TestMyTextController::absentSearchClearsMatches()
{
    BusRecorder bus;
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("abab"));
    ctrl.setSearchStr(QStringLiteral("ab"));
    ctrl.setSearchStr(std::nullopt);
    QCOMPARE(ctrl.matchCount(), 0);
    QCOMPARE(ctrl.matchesIn(0, 4), (std::pair<qsizetype, qsizetype>{0, 0}));
    // Two absent values count as equal: the index steps, nothing is announced.
    ctrl.setSearchStr(std::nullopt);
    QTRY_COMPARE(announced(bus), (QList<int>{0}));
}

void TestMyTextController::currentIndexBeyondMatches()
{
    BusRecorder bus;
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("x1 x2 x3"));
    ctrl.setSearchStr(QStringLiteral("x"));
    ctrl.setSearchStr(QStringLiteral("x"));
    ctrl.setSearchStr(QStringLiteral("x"));
    QCOMPARE(ctrl.searchIdx(), 2);
    // The text shrinks to one match: no match is current; a pending jump takes the first.
    ctrl.appendText(u"", 0);
    ctrl.setText(QStringLiteral("x1"));
    QCOMPARE(ctrl.matchColor(0), MyTextControll::kOtherMatch);
    ctrl.scrollPending = true;
    ctrl.appendText(u" y");
    QTRY_COMPARE(announced(bus), (QList<int>{0, 3, 6, 0}));
}

void TestMyTextController::newTextIsHighlightedWithoutJump()
{
    BusRecorder bus;
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("ok "));
    ctrl.setSearchStr(QStringLiteral("ok"));
    ctrl.appendText(u"ok ok");
    QCOMPARE(ctrl.searchPositions(), (QList<qsizetype>{0, 3, 6}));
    QCOMPARE(ctrl.searchIdx(), 0);
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(announced(bus), (QList<int>{0}));
}

void TestMyTextController::announcedOffsetFollowsDroppedHead()
{
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("....match"));
    ctrl.setSearchStr(QStringLiteral("match"));
    // Before the panel gets the event, three characters go at the head.
    ctrl.appendText(u"abc", 9);
    QCOMPARE(ctrl.takeAnnounced(4), std::optional<qsizetype>(1));
    // Taken once; an offset this controller did not announce is not its own.
    QCOMPARE(ctrl.takeAnnounced(4), std::nullopt);
    ctrl.setSearchStr(QStringLiteral("match"));
    QCOMPARE(ctrl.takeAnnounced(2), std::nullopt);
    // A match dropped meanwhile gives nothing.
    ctrl.setSearchStr(QStringLiteral("match"));
    ctrl.appendText(u"0123456789", 9);
    QCOMPARE(ctrl.takeAnnounced(1), std::nullopt);
}

void TestMyTextController::incrementalMatchesEqualFreshScan_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("cap");
    QTest::newRow("aa in a run, odd cuts") << "a"
                                           << "aa" << 101;
    QTest::newRow("aba in ab") << "ab"
                               << "aba" << 64;
    QTest::newRow("hex pairs") << "05 "
                               << "55" << 300;
    QTest::newRow("single char") << "xy\n"
                                 << "x" << 50;
    QTest::newRow("long needle") << "ab"
                                 << "abababab" << 97;
}

void TestMyTextController::incrementalMatchesEqualFreshScan()
{
    QFETCH(QString, alphabet);
    QFETCH(QString, search);
    QFETCH(int, cap);
    QRandomGenerator random(7);
    MyTextControll ctrl;
    ctrl.setText(QString());
    ctrl.setSearchStr(search);
    QString expected;
    for (int step = 0; step < 400; ++step) {
        QString chunk;
        const int n = int(random.bounded(1, 40));
        for (int i = 0; i < n; ++i)
            chunk.append(alphabet.at(random.bounded(int(alphabet.size()))));
        ctrl.appendText(chunk, cap);
        expected = (expected + chunk).right(cap);
        QCOMPARE(ctrl.text(), expected);
        QCOMPARE(ctrl.searchPositions(), scan(expected, search));
    }
}

void TestMyTextController::rowsFollowAppendsAndDrops_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("cols");
    QTest::newRow("short lines") << "ab\n" << 4;
    QTest::newRow("one unbroken line") << "0123456789" << 7;
    QTest::newRow("empty lines") << "\n\nx" << 3;
    QTest::newRow("one column") << "a\n" << 1;
    // The cut at the head falls between a CR and its LF now and then.
    QTest::newRow("CR LF lines") << "ab\r\n" << 4;
    QTest::newRow("CR lines") << "abc\r" << 3;
    QTest::newRow("mixed line ends") << "x\r\n\n\r" << 2;
}

void TestMyTextController::rowsFollowAppendsAndDrops()
{
    QFETCH(QString, alphabet);
    QFETCH(int, cols);
    QRandomGenerator random(11);
    MyTextControll ctrl;
    ctrl.setText(QString());
    ctrl.lines().setColumns(cols);
    for (int step = 0; step < 300; ++step) {
        QString chunk;
        const int n = int(random.bounded(1, 25));
        for (int i = 0; i < n; ++i)
            chunk.append(alphabet.at(random.bounded(int(alphabet.size()))));
        ctrl.appendText(chunk, 120);
        if (step == 150)
            ctrl.lines().setColumns(cols + 2);
        const int c = ctrl.lines().columns();
        const auto expected = rowsOf(ctrl.text(), c);
        const RecvLines &lines = ctrl.lines();
        QCOMPARE(lines.rowCount(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r) {
            const RecvLines::Row row = lines.row(r);
            QCOMPARE(std::make_pair(qint64(ctrl.toLocal(row.start)), qint64(ctrl.toLocal(row.end))),
                     expected.at(r));
            QCOMPARE(lines.rowOf(row.start), r);
        }
    }
}

void TestMyTextController::selectionSurvivesDroppedHead()
{
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("0123456789"));
    ctrl.setSelection(4, 7);
    QCOMPARE(ctrl.selectedText(), QStringLiteral("456"));
    ctrl.appendText(u"ab", 10);
    QCOMPARE(ctrl.selectedText(), QStringLiteral("456"));
    QCOMPARE(ctrl.selectionBase(), 2);
    ctrl.appendText(u"cde", 10);
    // The selected characters are partly gone; what is left stays selected.
    QCOMPARE(ctrl.selectedText(), QStringLiteral("56"));
}

void TestMyTextController::lineEnds_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("CR") << QStringList{"a\rb"} << QStringList{"a", "b"};
    QTest::newRow("LF") << QStringList{"a\nb"} << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QStringList{"a\r\nb"} << QStringList{"a", "b"};
    QTest::newRow("LF CR") << QStringList{"a\n\rb"} << QStringList{"a", "", "b"};
    QTest::newRow("CR CR") << QStringList{"a\r\rb"} << QStringList{"a", "", "b"};
    QTest::newRow("CR, then LF in the next frame")
        << QStringList{"a\r", "\nb"} << QStringList{"a", "b"};
    QTest::newRow("CR, then CR LF in the next frame")
        << QStringList{"a\r", "\r\nb"} << QStringList{"a", "", "b"};
    QTest::newRow("CR, then text in the next frame")
        << QStringList{"a\r", "b"} << QStringList{"a", "b"};
    QTest::newRow("LF, then CR in the next frame")
        << QStringList{"a\n", "\rb"} << QStringList{"a", "", "b"};
    QTest::newRow("CR LF, then LF in the next frame")
        << QStringList{"a\r\n", "\nb"} << QStringList{"a", "", "b"};
    QTest::newRow("line ends only") << QStringList{"\r\n\r", "\n"} << QStringList{"", "", ""};
    QTest::newRow("CR at the end") << QStringList{"a\r"} << QStringList{"a", ""};
}

void TestMyTextController::lineEnds()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, rows);
    const QString received = frames.join(QString());
    // Frame by frame, as the view takes them, and all at once, as after "窗口显示".
    MyTextControll byFrame;
    byFrame.setText(QString());
    for (const QString &frame : frames)
        byFrame.appendText(frame);
    MyTextControll whole;
    whole.setText(received);
    for (MyTextControll *ctrl : {&byFrame, &whole}) {
        QCOMPARE(shownRows(*ctrl), rows);
        // The text keeps every byte; a search finds "b" where it was received, on the
        // last row.
        QCOMPARE(ctrl->text(), received);
        ctrl->setSearchStr(QStringLiteral("b"));
        const qsizetype at = received.indexOf(u'b');
        QCOMPARE(ctrl->searchPositions(), at < 0 ? QList<qsizetype>{} : QList<qsizetype>{at});
        if (at >= 0)
            QCOMPARE(ctrl->lines().rowOf(ctrl->toAbsolute(at)), rows.size() - 1);
    }
}

void TestMyTextController::spansFollowTheText()
{
    TextStyle red;
    red.fg = TextStyle::indexed(1);
    TextStyle bold;
    bold.set(TextStyle::Bold, true);
    MyTextControll ctrl;
    ctrl.setText(QStringLiteral("abc"), {StyleSpan{1, 3, red}});
    // Offsets of the append are its own; a run the last append ended goes on.
    ctrl.appendStyled(u"def", {StyleSpan{0, 1, red}, StyleSpan{2, 3, bold}});
    QCOMPARE(ctrl.spans(), (QList<StyleSpan>{{1, 4, red}, {5, 6, bold}}));
    QCOMPARE(ctrl.spansIn(0, 1), std::make_pair(qsizetype(0), qsizetype(0)));
    QCOMPARE(ctrl.spansIn(3, 5), std::make_pair(qsizetype(0), qsizetype(1)));
    QCOMPARE(ctrl.spansIn(4, 6), std::make_pair(qsizetype(1), qsizetype(2)));
    // Dropped with the head: the absolute offsets stay, the local ones move.
    ctrl.appendStyled(u"g", {}, 5);
    QCOMPARE(ctrl.text(), QStringLiteral("cdefg"));
    QCOMPARE(ctrl.spans(), (QList<StyleSpan>{{1, 4, red}, {5, 6, bold}}));
    QCOMPARE(ctrl.toLocal(ctrl.spans().first().start), 0);
    ctrl.appendStyled(u"hij", {}, 5);
    QCOMPARE(ctrl.spans(), (QList<StyleSpan>{{5, 6, bold}}));
    // Taken back at the end, then cleared with the text.
    ctrl.appendStyled(u"", {}, 0, 4);
    QCOMPARE(ctrl.text(), QStringLiteral("f"));
    QCOMPARE(ctrl.spans(), (QList<StyleSpan>{{5, 6, bold}}));
    ctrl.appendStyled(u"", {}, 0, 1);
    QVERIFY(ctrl.spans().isEmpty());
    ctrl.appendStyled(u"x", {StyleSpan{0, 1, red}});
    ctrl.setText(QString());
    QVERIFY(ctrl.spans().isEmpty());
}

void TestMyTextController::styledAppendsAndRetractsMatchAFreshView_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("cap");
    QTest::newRow("CR LF lines") << "ab\r\n"
                                 << "ab" << 90;
    QTest::newRow("long line") << "abba"
                               << "bab" << 60;
    QTest::newRow("CR lines") << "ba\r"
                              << "a\rb" << 70;
}

void TestMyTextController::styledAppendsAndRetractsMatchAFreshView()
{
    // Random styled appends, some taking back characters first, with the head dropped beyond
    // the cap: text, rows, matches and the style of every character as if the view took
    // the resulting text at once.
    QFETCH(QString, alphabet);
    QFETCH(QString, search);
    QFETCH(int, cap);
    QRandomGenerator random(23);
    const TextStyle styles[3] = {TextStyle(), TextStyle{TextStyle::indexed(2), 0, 0},
                                 TextStyle{0, TextStyle::rgb(1, 2, 3), TextStyle::Underline}};
    MyTextControll ctrl;
    ctrl.setText(QString());
    ctrl.lines().setColumns(5);
    ctrl.setSearchStr(search);
    QString expected;
    QList<int> expectedStyles;
    for (int step = 0; step < 400; ++step) {
        const qsizetype retract = random.bounded(4) == 0 ? random.bounded(8) : 0;
        QString chunk;
        QList<StyleSpan> spans;
        const int n = int(random.bounded(0, 12));
        for (int i = 0; i < n; ++i) {
            chunk.append(alphabet.at(random.bounded(int(alphabet.size()))));
            const int style = int(random.bounded(3));
            expectedStyles.insert(expectedStyles.size(), style);
            if (style != 0)
                spans.append(StyleSpan{i, i + 1, styles[style]});
        }
        const qsizetype taken = std::min<qsizetype>(retract, expected.size());
        expectedStyles.remove(expected.size() - taken, taken);
        expected.chop(taken);
        expected += chunk;
        ctrl.appendStyled(chunk, spans, cap, retract);
        if (expected.size() > cap) {
            expectedStyles.remove(0, expected.size() - cap);
            expected = expected.right(cap);
        }
        QCOMPARE(ctrl.text(), expected);
        QCOMPARE(ctrl.searchPositions(), scan(expected, search));
        QCOMPARE(shownRows(ctrl), [&] {
            MyTextControll fresh;
            fresh.setText(expected);
            fresh.lines().setColumns(5);
            return shownRows(fresh);
        }());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto [first, last] = ctrl.spansIn(i, i + 1);
            QVERIFY(last - first <= 1);
            const TextStyle style = last > first ? ctrl.spans().at(first).style : TextStyle();
            QVERIFY2(style == styles[expectedStyles.at(i)], qPrintable(QString::number(i)));
        }
    }
}

QTEST_MAIN(TestMyTextController)
#include "tst_my_text_controller.moc"
