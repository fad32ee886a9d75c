// The send box's history: what a send records, where the Up and Down keys stop, and how
// browsing ends.

#include "vl_lib/send_history.h"

#include <QTest>

namespace {

// Steps of a case: "+text" records a sent text, "^" is the Up key, "v" the Down key.
// Returns what the last key showed.
QString play(SendHistory &history, const QStringList &steps)
{
    QString shown;
    for (const QString &step : steps) {
        if (step == QLatin1String("^"))
            shown = history.previous();
        else if (step == QLatin1String("v"))
            shown = history.next();
        else
            history.add(step.mid(1));
    }
    return shown;
}

QStringList sends(int from, int to)
{
    QStringList steps;
    for (int i = from; i <= to; ++i)
        steps << QStringLiteral("+t%1").arg(i);
    return steps;
}

QStringList texts(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QStringLiteral("t%1").arg(i);
    return list;
}

} // namespace

class TestSendHistory : public QObject {
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
};

void TestSendHistory::steps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    const QStringList abc{"+a", "+b", "+c"};

    QTest::newRow("eleven sends keep the last ten") << sends(0, 10) << texts(1, 10) << -1 << "";
    QTest::newRow("the same text twice is stored twice")
        << QStringList{"+a", "+a"} << QStringList{"a", "a"} << -1 << "";
    QTest::newRow("Up from rest shows the oldest")
        << abc + QStringList{"^"} << QStringList{"a", "b", "c"} << 0 << "a";
    QTest::newRow("Down from rest shows the oldest")
        << abc + QStringList{"v"} << QStringList{"a", "b", "c"} << 0 << "a";
    QTest::newRow("Up stops at the oldest")
        << abc + QStringList{"v", "v", "^", "^", "^"} << QStringList{"a", "b", "c"} << 0 << "a";
    QTest::newRow("Down stops at the newest")
        << abc + QStringList{"v", "v", "v", "v"} << QStringList{"a", "b", "c"} << 2 << "c";
    QTest::newRow("browsed entry sent unchanged moves to the newest place")
        << abc + QStringList{"v", "v", "+b"} << QStringList{"a", "c", "b"} << -1 << "b";
    QTest::newRow("edited text is appended and the browsed entry stays")
        << abc + QStringList{"^", "+a2"} << QStringList{"a", "b", "c", "a2"} << -1 << "a";
    QTest::newRow("Up on an empty history shows nothing")
        << QStringList{"^"} << QStringList() << 0 << "";
    QTest::newRow("Down on an empty history shows nothing")
        << QStringList{"v"} << QStringList() << -1 << "";
    // Up on the empty history leaves the index at 0: the next send is appended and is
    // then the browsed entry, so sending it once more moves it instead of adding it.
    QTest::newRow("Up on an empty history, then the same text twice")
        << QStringList{"^", "+x", "+x"} << QStringList{"x"} << -1 << "";
    QTest::newRow("full history: a browsed entry moves, ten stay")
        << sends(0, 9) + QStringList{"^", "+t0"} << texts(1, 9) + QStringList{"t0"} << -1 << "t0";
    QTest::newRow("full history: an edited text drops the oldest")
        << sends(0, 9) + QStringList{"^", "+new"} << texts(1, 9) + QStringList{"new"} << -1 << "t0";
}

void TestSendHistory::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, entries);
    QFETCH(int, index);
    QFETCH(QString, shown);
    SendHistory history;
    QCOMPARE(play(history, steps), shown);
    QCOMPARE(history.entries(), entries);
    QCOMPARE(history.index(), index);
    QVERIFY(history.entries().size() <= SendHistory::kMax);
}

QTEST_GUILESS_MAIN(TestSendHistory)
#include "tst_send_history.moc"
