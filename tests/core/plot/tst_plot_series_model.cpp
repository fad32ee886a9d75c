// The plot's series: bounded rings, rows and names, windows, the picture kept on pause, CSV
// export, the reduction to a picture's width and the axis ticks.

#include "vl_lib/plot/plot_decimator.h"
#include "vl_lib/plot/plot_scale.h"
#include "vl_lib/plot/plot_series_model.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

namespace {

// Builds the value list for one row in the given order, keeping repeated names, so a test can hand
// addRow the same name twice.
QList<PlotValue> row(std::initializer_list<std::pair<const char *, double>> values)
{
    QList<PlotValue> list;
    for (const auto &[name, value] : values)
        list.append(PlotValue{QString::fromUtf8(name), value});
    return list;
}

// Collects each sample's seq from index 0 to size() through forEach, so the list shows the ring
// oldest first whatever its wrap position.
QList<qint64> seqs(const PlotSeries &series)
{
    QList<qint64> list;
    series.forEach(0, series.size(), [&](const PlotSample &s) { list.append(s.seq); });
    return list;
}

// Turns seconds into milliseconds rounded to the nearest one and formats them in local time, which
// is the form the CSV time column is compared against; for example, t0 = 1765000000.125 gives
// 1765000000125 ms, ending ".125".
QString clock(double t)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class TestPlotSeriesModel : public QObject {
    Q_OBJECT

private slots:
    void ringDropsTheOldest();
    void rowsMakeSeriesByName();
    void atMostSixteenSeries();
    void windows_data();
    void windows();
    void snapshotStaysWhileRowsArrive();
    void csvOfTheWindow();
    void reductionKeepsPeaks();
    void fewSamplesStayAsTheyAre();
    void steps_data();
    void steps();
    void ticksAndPadding();
};

// A ring of capacity 10 given seqs 1..25 keeps the last ten, 16..25, and counts the 15 it pushed
// out; the last sample's v is 25 * 2.0 = 50.
void TestPlotSeriesModel::ringDropsTheOldest()
{
    PlotSeries series(QStringLiteral("t"), 10);
    for (int i = 1; i <= 25; ++i)
        series.append(PlotSample{i, double(i), i * 2.0});
    QCOMPARE(series.size(), 10);
    QCOMPARE(series.dropped(), 15);
    QCOMPARE(series.at(0).seq, 16);
    QCOMPARE(series.last().v, 50.0);
    QCOMPARE(seqs(series), (QList<qint64>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    // Searches see the ring in order, across the wrap.
    QCOMPARE(series.firstAtOrAfter(20.5), 5);
    QCOMPARE(series.firstAtOrAfter(0), 0);
    QCOMPARE(series.firstAtOrAfter(99), 10);
    QCOMPARE(series.firstFromSeq(23), 7);

    // A model's memory stays at its capacity however long it runs.
    PlotSeriesModel model(1000);
    for (int i = 0; i < 100000; ++i)
        model.addRow(row({{"a", double(i)}, {"b", 1}}), i / 1000.0);
    QCOMPARE(model.series(0).size(), 1000);
    QCOMPARE(model.series(1).size(), 1000);
    QCOMPARE(model.series(0).last().v, 99999.0);
    QCOMPARE(model.rowCount(), 100000);
}

void TestPlotSeriesModel::rowsMakeSeriesByName()
{
    PlotSeriesModel model;
    // Series are created in the order their names first appear, so this row makes "t" index 0 and
    // "h" index 1; the next row adds "1" as index 2.
    QVERIFY(model.addRow(row({{"t", 21.5}, {"h", 40}}), 100.0));
    QVERIFY(model.addRow(row({{"h", 41}, {"1", 7}, {"h", 99}}), 100.5));
    // An empty row is refused, so it adds no row and leaves rowCount and lastTime unchanged.
    QVERIFY(!model.addRow({}, 101.0));
    QCOMPARE(model.seriesCount(), 3);
    QCOMPARE(model.series(0).name(), QStringLiteral("t"));
    QCOMPARE(model.indexOf(QStringLiteral("1")), 2);
    QCOMPARE(model.indexOf(QStringLiteral("x")), -1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.lastTime(), 100.5);
    // The first value of a name in a row counts.
    QCOMPARE(model.series(1).size(), 2);
    QCOMPARE(model.series(1).last().v, 41.0);
    // A sample's seq is the number of the row it came in, so "h" from the second row has seq 2,
    // while "t", missing from that row, still ends at seq 1.
    QCOMPARE(model.series(1).last().seq, 2);
    QCOMPARE(model.series(0).last().seq, 1);

    // clear drops the series themselves as well as the row count, so names would start again from
    // index 0.
    model.clear();
    QCOMPARE(model.seriesCount(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void TestPlotSeriesModel::atMostSixteenSeries()
{
    PlotSeriesModel model;
    QList<PlotValue> values;
    for (int i = 0; i < 20; ++i)
        values.append(PlotValue{QStringLiteral("s%1").arg(i), double(i)});
    // Twenty names in one row fill the sixteen series slots and the other four values are counted
    // as ignored; the row itself is still accepted.
    QVERIFY(model.addRow(values, 1));
    QCOMPARE(model.seriesCount(), PlotSeriesModel::maxSeries);
    QCOMPARE(model.ignoredValues(), 4);
    // Known names go on; new ones are ignored and a row of them alone is no row.
    QVERIFY(!model.addRow(row({{"new", 1}}), 2));
    QVERIFY(model.addRow(row({{"new", 1}, {"s3", 5}}), 2));
    QCOMPARE(model.rowCount(), 2);
    // "s3" is series 3 because the first row created s0..s15 in order.
    QCOMPARE(model.series(3).last().v, 5.0);
    QCOMPARE(model.ignoredValues(), 6);
}

void TestPlotSeriesModel::windows_data()
{
    // For "last 2 s", the last row (100) is at 1010.0, so the window starts at 1008.0, which is
    // row 80, the 40th even row, so index 39; the end is the 50 even rows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("span");
    QTest::addColumn<qsizetype>("first");
    QTest::addColumn<qsizetype>("end");

    // Rows 1..100 at 0.1 s apart from t = 1000; series "even" has the even rows.
    QTest::newRow("last 2 s") << int(PlotWindow::Kind::seconds) << 2.0 << qsizetype(39)
                              << qsizetype(50);
    QTest::newRow("longer than the history")
        << int(PlotWindow::Kind::seconds) << 600.0 << qsizetype(0) << qsizetype(50);
    // A samples window counts the model's rows, not the series' samples: the last 10 rows are
    // 91..100, of which 92..100 are even, five samples at indexes 45..49.
    QTest::newRow("last 10 rows") << int(PlotWindow::Kind::samples) << 10.0 << qsizetype(45)
                                  << qsizetype(50);
    // A window larger than the history is clamped to the whole series, so first is 0.
    QTest::newRow("last 1000 rows")
        << int(PlotWindow::Kind::samples) << 1000.0 << qsizetype(0) << qsizetype(50);
}

void TestPlotSeriesModel::windows()
{
    QFETCH(int, kind);
    QFETCH(double, span);
    QFETCH(qsizetype, first);
    QFETCH(qsizetype, end);
    PlotSeriesModel model;
    for (int i = 1; i <= 100; ++i) {
        QList<PlotValue> values = row({{"all", double(i)}});
        if (i % 2 == 0)
            values.append(PlotValue{QStringLiteral("even"), double(i)});
        model.addRow(values, 1000 + i / 10.0);
    }
    // Series 1 is "even", because "all" is named first in every row.
    const auto range = model.range(1, PlotWindow{PlotWindow::Kind(kind), span});
    QCOMPARE(range.first, first);
    QCOMPARE(range.second, end);
}

void TestPlotSeriesModel::snapshotStaysWhileRowsArrive()
{
    PlotSeriesModel model(100);
    for (int i = 1; i <= 50; ++i)
        model.addRow(row({{"a", double(i)}}), i);
    const PlotWindow window{PlotWindow::Kind::samples, 20};
    // The snapshot is a separate model that keeps the window's samples of the series as they were;
    // rows added to the live model afterwards, including a new series "b", do not reach it.
    const PlotSeriesModel picture = model.snapshot(window);
    for (int i = 51; i <= 500; ++i)
        model.addRow(row({{"a", double(i)}, {"b", 0}}), i);
    QCOMPARE(picture.rowCount(), 50);
    QCOMPARE(picture.seriesCount(), 1);
    // Only the window's 20 samples, values 31..50, are in the picture, yet its rowCount still
    // reports the 50 rows seen before the snapshot.
    QCOMPARE(picture.series(0).size(), 20);
    QCOMPARE(picture.series(0).at(0).v, 31.0);
    QCOMPARE(picture.series(0).last().v, 50.0);
    // The same window taken over the picture covers all 20 of its samples.
    QCOMPARE(picture.range(0, window), (std::pair<qsizetype, qsizetype>(0, 20)));
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(model.series(0).last().v, 500.0);
}

void TestPlotSeriesModel::csvOfTheWindow()
{
    PlotSeriesModel model;
    const double t0 = 1765000000.125;
    model.addRow(row({{"t", 1}, {"h", 10}}), t0);
    model.addRow(row({{"t", 2}}), t0 + 1);
    model.addRow(row({{"h", 30}, {"a,b", 0.1}}), t0 + 2);
    model.addRow(row({{"t", -4.5e-7}, {"h", 1e21}}), t0 + 3);

    const PlotWindow all{PlotWindow::Kind::samples, 100};
    // The header is "sample,time" and then each chosen name, with "a,b" quoted because of its
    // comma. Each row gives its number and local clock, then one field per chosen series, left
    // empty where that series had no value in the row. Large and small values come out as 1e+21
    // and -4.5e-07.
    QCOMPARE(model.toCsv(all, {0, 1, 2}), QStringLiteral("sample,time,t,h,\"a,b\"\n") + "1," +
                                              clock(t0) + ",1,10,\n" + "2," + clock(t0 + 1) +
                                              ",2,,\n" + "3," + clock(t0 + 2) + ",,30,0.1\n" +
                                              "4," + clock(t0 + 3) + ",-4.5e-07,1e+21,\n");
    QCOMPARE(clock(t0).right(4), QStringLiteral(".125"));
    // Only the chosen series and only the window's rows; rows without their values go.
    QCOMPARE(model.toCsv(PlotWindow{PlotWindow::Kind::seconds, 2.5}, {0}),
             QStringLiteral("sample,time,t\n") + "2," + clock(t0 + 1) + ",2\n" + "4," +
                 clock(t0 + 3) + ",-4.5e-07\n");
    // With no series chosen only the header is written, even though there are rows.
    QCOMPARE(model.toCsv(all, {}), QStringLiteral("sample,time\n"));
    // Names with quotes are quoted and doubled.
    PlotSeriesModel quoted;
    quoted.addRow(row({{"say \"hi\"", 1}}), t0);
    QVERIFY(quoted.toCsv(all, {0}).startsWith(QStringLiteral("sample,time,\"say \"\"hi\"\"\"\n")));
}

void TestPlotSeriesModel::reductionKeepsPeaks()
{
    PlotSeries series(QStringLiteral("s"), 100000);
    for (int i = 0; i < 100000; ++i) {
        double v = std::sin(i * 0.001);
        if (i == 31337)
            v = 50; // one spike
        if (i == 77777)
            v = -20;
        series.append(PlotSample{i + 1, i / 1000.0, v});
    }
    const PlotDecimator::Result r =
        PlotDecimator::reduce(series, 0, series.size(), PlotDecimator::X::time, 0, 100, 200);
    // The point count may not grow with the sample count: it stays within two per column plus two,
    // here 402, out of 100000 samples.
    QVERIFY(r.points.size() <= 2 * 200 + 2);
    QCOMPARE(r.high, 50.0);
    QCOMPARE(r.low, -20.0);
    const auto hasPoint = [&](double x, double y) {
        return std::any_of(r.points.cbegin(), r.points.cend(),
                           [&](const QPointF &p) { return p.x() == x && p.y() == y; });
    };
    // Sample 31337 has time 31.337 and sample 77777 has time 77.777, so each spike must survive as
    // an exact point.
    QVERIFY(hasPoint(31.337, 50));
    QVERIFY(hasPoint(77.777, -20));
    // Points go left to right and the ends are the real ends.
    QVERIFY(std::is_sorted(r.points.cbegin(), r.points.cend(),
                           [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    // The first point is sample 0 at time 0 with sin(0) = 0; the last is sample 99999 at time
    // 99.999.
    QCOMPARE(r.points.first(), QPointF(0, 0));
    QCOMPARE(r.points.last().x(), 99.999);

    // By row number, over a part of the ring.
    const PlotDecimator::Result part = PlotDecimator::reduce(
        series, 50000, series.size(), PlotDecimator::X::seq, 50001, 100000, 100);
    QCOMPARE(part.points.first().x(), 50001.0);
    QVERIFY(part.high <= 1.0 && part.high > 0.99);
    QCOMPARE(part.low, -20.0);
}

void TestPlotSeriesModel::fewSamplesStayAsTheyAre()
{
    PlotSeries series(QStringLiteral("s"), 10);
    for (int i = 1; i <= 14; ++i)
        series.append(PlotSample{i, double(i), double(i % 3)});
    // The ring holds seqs 5..14, so starting at index 2 gives seqs 7..14, eight samples. With 800
    // columns for eight samples every one is kept as it is: (7, 7 % 3 = 1) first and (14, 14 % 3 =
    // 2) last.
    const PlotDecimator::Result r =
        PlotDecimator::reduce(series, 2, series.size(), PlotDecimator::X::seq, 0, 20, 800);
    QCOMPARE(r.points.size(), 8);
    QCOMPARE(r.points.first(), QPointF(7, 1));
    QCOMPARE(r.points.last(), QPointF(14, 2));
    QCOMPARE(r.low, 0.0);
    QCOMPARE(r.high, 2.0);
    // An empty range, from 10 to 10, gives no points.
    const PlotDecimator::Result none =
        PlotDecimator::reduce(series, 10, 10, PlotDecimator::X::seq, 0, 20, 800);
    QVERIFY(none.points.isEmpty());
}

void TestPlotSeriesModel::steps_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("step");
    // Every expected step is at least (high - low) / count and is 1, 2 or 5 times a power of ten:
    // 10 / 4 = 2.5 gives 5, 7.3e6 / 5 = 1.46e6 gives 2e6, and 100 / 10 = 10 stays 10.
    QTest::newRow("0..10 in 5") << 0.0 << 10.0 << 5 << 2.0;
    QTest::newRow("0..10 in 4") << 0.0 << 10.0 << 4 << 5.0;
    QTest::newRow("small") << -0.003 << 0.004 << 7 << 0.001;
    QTest::newRow("large") << 0.0 << 7.3e6 << 5 << 2e6;
    QTest::newRow("exact power") << 0.0 << 100.0 << 10 << 10.0;
}

void TestPlotSeriesModel::steps()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, count);
    QFETCH(double, step);
    QCOMPARE(PlotScale::step(low, high, count), step);
}

void TestPlotSeriesModel::ticksAndPadding()
{
    // Ticks are the multiples of the step inside the range, both ends included: -0.5..4.2 gives
    // 0..4, and -1..1 by 0.5 starts and ends on the bounds.
    QCOMPARE(PlotScale::ticks(-0.5, 4.2, 1), (QList<double>{0, 1, 2, 3, 4}));
    QCOMPARE(PlotScale::ticks(-1, 1, 0.5), (QList<double>{-1, -0.5, 0, 0.5, 1}));
    // Shifted as a clock in another time zone: whole hours at local hours.
    QCOMPARE(PlotScale::ticks(0, 10000, 3600, 1800), (QList<double>{1800, 5400, 9000}));
    // A range that would need a billion ticks gives none, and so does one with low above high.
    QVERIFY(PlotScale::ticks(0, 1e9, 1).isEmpty());
    QVERIFY(PlotScale::ticks(1, 0, 1).isEmpty());
    QCOMPARE(PlotScale::timeStep(10, 5), 2.0);
    // Time steps do not always follow the 1-2-5 rule: 600 s in 6 gives 120 s rather than 100.
    QCOMPARE(PlotScale::timeStep(600, 6), 120.0);
    QCOMPARE(PlotScale::timeStep(0.5, 5), 0.1);
    // Padding adds 5% of the span on each side, 0.5 for 0..10. A flat range at 5 opens to
    // 4.5..5.5, and one at 0 to -1..1.
    QCOMPARE(PlotScale::padded(0, 10), (std::pair<double, double>(-0.5, 10.5)));
    QCOMPARE(PlotScale::padded(5, 5), (std::pair<double, double>(4.5, 5.5)));
    QCOMPARE(PlotScale::padded(0, 0), (std::pair<double, double>(-1, 1)));
}

QTEST_GUILESS_MAIN(TestPlotSeriesModel)
#include "tst_plot_series_model.moc"
