// What reaches a plot from a port entry: the numbers of received text lines, and the "plot"
// values of a script rule's result (which stay in the script's state like any other key).

#include "support/fake_reply_host.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/plot/plot_feed.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A script rule's host that also keeps the plot values handed to it.
class PlotHost : public FakeReplyHost {
public:
    // Each plot JSON the rule passes to didScriptPlot, in the order received.
    QList<QByteArray> plots;
    void didScriptPlot(const QByteArray &json) override { plots.append(json); }
};

// Maps each series name to its last value; QVariantMap sorts by name, so comparisons do not depend
// on series order.
QVariantMap lastValues(const PlotSeriesModel &model)
{
    QVariantMap values;
    for (int i = 0; i < model.seriesCount(); ++i)
        values.insert(model.series(i).name(), model.series(i).last().v);
    return values;
}

} // namespace

class TestPlotFeed : public QObject {
    Q_OBJECT

private slots:
    void init();

    void linesBecomeRows();
    void collectsOnlyWhenOn();
    void scriptValues_data();
    void scriptValues();
    void scriptPlotIsKeptInTheState();
    void entryHandsFramesAndScriptValuesOn();

private:
    std::shared_ptr<AutoReply> scriptRule(const QByteArray &code);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<Managers> m_managers;
    double m_now = 1000;
};

void TestPlotFeed::init()
{
    // init runs before each test function, so each one gets fresh Managers and a new temporary
    // directory.
    m_managers.emplace();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Writes the code to plot.js in the temporary directory, replacing any earlier content, and
// returns a Script rule that reads that file.
std::shared_ptr<AutoReply> TestPlotFeed::scriptRule(const QByteArray &code)
{
    const QString path = m_dir->filePath(QStringLiteral("plot.js"));
    QFile file(path);
    // qFatal ends the whole run, because a helper that returns a value cannot use QVERIFY.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(code);
    AutoReply::Fields fields;
    fields.matchType = AutoReply::MatchType::Script;
    fields.sendScriptFile = path;
    return std::make_shared<AutoReply>(fields);
}

void TestPlotFeed::linesBecomeRows()
{
    PlotFeed feed;
    // The feed asks the clock for the time of each delivery, and m_now lets the test move that
    // time.
    feed.setClock([this] { return m_now; });
    feed.setCollecting(true);
    QSignalSpy changed(&feed, &PlotFeed::changed);
    feed.addBytes("t=21.5 h=40\r\nt=21");
    // The first delivery holds one whole line, and "t=21" waits for its line end.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(feed.model().rowCount(), 1);
    m_now = 1001;
    // This delivery ends "t=21.75 h=41", skips a line without numbers and adds "1,2" as places 1
    // and 2, giving three rows and the series t, h, 1, 2 in the order first seen.
    feed.addBytes(".75 h=41\r\nno numbers here\r\n1,2\r\n");
    QCOMPARE(changed.size(), 2);
    QCOMPARE(feed.model().rowCount(), 3);
    QCOMPARE(lastValues(feed.model()),
             (QVariantMap{{"t", 21.75}, {"h", 41.0}, {"1", 1.0}, {"2", 2.0}}));
    // The lines of one delivery share its time.
    QCOMPARE(feed.model().series(0).last().t, 1001.0);
    QCOMPARE(feed.model().series(2).last().t, 1001.0);
    // A delivery without a whole line with numbers changes nothing.
    feed.addBytes("junk\n3,");
    // "junk" has no numbers and "3," has no line end yet, so the count stays at two.
    QCOMPARE(changed.size(), 2);
    // A clock that goes back does not take the rows with it.
    m_now = 500;
    // This completes "3,4", yet lastTime stays 1001 and place 1 holds 3.
    feed.addBytes("4\n");
    QCOMPARE(feed.model().lastTime(), 1001.0);
    QCOMPARE(feed.model().series(2).last().v, 3.0);

    feed.clear();
    QCOMPARE(feed.model().seriesCount(), 0);
    // The "3,4" delivery and clear() each emitted changed, which makes four.
    QCOMPARE(changed.size(), 4);
}

void TestPlotFeed::collectsOnlyWhenOn()
{
    PlotFeed feed;
    // While collecting is off, both bytes and script values are dropped.
    feed.addBytes("1,2\n");
    feed.addScriptValues(R"({"a":1})");
    QCOMPARE(feed.model().rowCount(), 0);
    feed.setCollecting(true);
    feed.addBytes("5,");
    // Switching off forgets the line under way.
    feed.setCollecting(false);
    feed.setCollecting(true);
    feed.addBytes("6\n");
    QCOMPARE(feed.model().rowCount(), 1);
    QCOMPARE(lastValues(feed.model()), (QVariantMap{{"1", 6.0}}));
}

void TestPlotFeed::scriptValues_data()
{
    // names lists the series in the order the model shows them.
    QTest::addColumn<QByteArray>("plot");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("numbers") << QByteArray(R"({"t":21.5,"n":3})") << QStringList{"t", "n"}
                             << QVariantMap{{"t", 21.5}, {"n", 3.0}};
    QTest::newRow("the script's order, not sorted")
        << QByteArray(R"({"z":1,"a":2,"m":3})") << QStringList{"z", "a", "m"}
        << QVariantMap{{"z", 1.0}, {"a", 2.0}, {"m", 3.0}};
    QTest::newRow("texts, lists and flags are left out")
        << QByteArray(R"({"t":1,"s":"2","l":[3],"b":true})") << QStringList{"t"}
        << QVariantMap{{"t", 1.0}};
    // Only the number members of a JSON object become series; a bare number, a list, null or
    // broken JSON add no row.
    QTest::newRow("a number alone") << QByteArray("5") << QStringList() << QVariantMap();
    QTest::newRow("a list") << QByteArray("[1,2]") << QStringList() << QVariantMap();
    QTest::newRow("null") << QByteArray("null") << QStringList() << QVariantMap();
    QTest::newRow("not JSON") << QByteArray("{") << QStringList() << QVariantMap();
}

void TestPlotFeed::scriptValues()
{
    QFETCH(QByteArray, plot);
    QFETCH(QStringList, names);
    QFETCH(QVariantMap, expected);
    PlotFeed feed;
    feed.setCollecting(true);
    feed.addScriptValues(plot);
    // A row is added only when at least one value was taken.
    QCOMPARE(feed.model().rowCount(), expected.isEmpty() ? 0 : 1);
    QCOMPARE(lastValues(feed.model()), expected);
    QStringList shownNames;
    for (int i = 0; i < feed.model().seriesCount(); ++i)
        shownNames.append(feed.model().series(i).name());
    QCOMPARE(shownNames, names);
}

void TestPlotFeed::scriptPlotIsKeptInTheState()
{
    PlotHost host;
    // On the first call the state is null, so n is 0. On the second the state holds the first
    // result, so n is 1 and v is 7 / 2 = 3.5.
    auto rule = scriptRule("function parse(frame, state) {\n"
                           "  var n = state === null ? 0 : state.plot.n + 1;\n"
                           "  return {rpl: [n], plot: {n: n, v: frame[0] / 2}};\n"
                           "}\n");
    // didRecved returns the rule's rpl list.
    QCOMPARE(rule->didRecved("\x05", host), QList<int>{0});
    QCOMPARE(rule->didRecved("\x07", host), QList<int>{1});
    QCOMPARE(host.plots.size(), 2);
    QCOMPARE(host.plots.at(1), QByteArray(R"({"n":1,"v":3.5})"));
    // host.vars holds the state passed to the next call, with the plot key kept in it.
    QVERIFY2(host.vars->contains(R"("plot":{"n":1,"v":3.5})"), host.vars->constData());
    // Without "plot" nothing is handed on.
    AutoReplyList list(QStringLiteral("l"),
                       {scriptRule("function parse(f, s) { return {rpl: [1], k: 2}; }")});
    QCOMPARE(list.didRecved("x", host), QList<QList<int>>{{1}});
    QCOMPARE(host.plots.size(), 2);
}

void TestPlotFeed::entryHandsFramesAndScriptValuesOn()
{
    // The port name is never opened; the entry is driven only through onFrame.
    Com com(QStringLiteral("/dev/ttyNone"));
    com.autoReplyList = std::make_shared<AutoReplyList>(
        QStringLiteral("l"),
        QList<std::shared_ptr<AutoReply>>{
            scriptRule("function parse(frame, state) { return {plot: {len: frame.length}}; }")});
    com.options.autoReplyEnable = true;
    PlotFeed feed;
    feed.setCollecting(true);
    com.setPlotCollecting(true);
    // Each frame gives a line row and a script row: "a=1 b=2" with len 8, then "a=3" with len 4.
    // That makes four rows, and b keeps 2 from the first frame.
    com.onFrame("a=1 b=2\n");
    com.onFrame("a=3\n");
    // takePlotRows hands over the rows the entry collected while its plot collecting was on.
    feed.addRows(com.takePlotRows());
    QCOMPARE(feed.model().rowCount(), 4);
    QCOMPARE(lastValues(feed.model()), (QVariantMap{{"a", 3.0}, {"b", 2.0}, {"len", 4.0}}));
    // The entry's state holds the plot key like any other.
    std::optional<QByteArray> state;
    // The lambda is called with the entry's PortWork, and the script state is read from it.
    com.inPort([&state](PortWork &work) { state = work.scriptState(); });
    QCOMPARE(state, std::optional<QByteArray>(R"({"plot":{"len":4}})"));
}

QTEST_GUILESS_MAIN(TestPlotFeed)
#include "tst_plot_feed.moc"
