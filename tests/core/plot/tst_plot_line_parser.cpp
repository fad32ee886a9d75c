// Reading numbers out of received text lines for the plot, and cutting the stream into lines.

#include "vl_lib/plot/plot_line_parser.h"
#include "vl_lib/plot/plot_line_splitter.h"

#include <QTest>

using Values = QList<PlotValue>;
Q_DECLARE_METATYPE(Values)

namespace {

// "name=value" pairs separated by spaces, as a readable expectation.
QString text(const Values &values)
{
    // The shortest 'g' format prints 1.5 as "1.5" and 6.02e23 as "6.02e+23", which keeps the
    // expected strings short.
    QStringList parts;
    for (const PlotValue &v : values)
        parts << v.name + u'=' + QString::number(v.value, 'g', QLocale::FloatingPointShortest);
    return parts.join(u' ');
}

// numbered(3, ",") gives "1,2,3".
QByteArray numbered(int count, const char *separator)
{
    QByteArray line;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            line += separator;
        line += QByteArray::number(i);
    }
    return line;
}

} // namespace

class TestPlotLineParser : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void keepsAtMostSixteenValues();
    void splitsLines_data();
    void splitsLines();
    void overlongLineIsDropped();
};

// Each row is one line and its values written as "name=value" pairs; a value without a name is
// named by its place, counting from 1.
void TestPlotLineParser::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    // Separators.
    QTest::newRow("commas") << QByteArray("1.5,2,3") << "1=1.5 2=2 3=3";
    QTest::newRow("spaces") << QByteArray("1.5 2   3") << "1=1.5 2=2 3=3";
    QTest::newRow("tabs and semicolons") << QByteArray("1\t2;3") << "1=1 2=2 3=3";
    QTest::newRow("brackets and bars") << QByteArray("[1, 2] |3|") << "1=1 2=2 3=3";
    // Empty fields between separators take no place, so "1,,2," gives only places 1 and 2.
    QTest::newRow("empty fields") << QByteArray("1,,2,") << "1=1 2=2";
    QTest::newRow("line end kept") << QByteArray("4,5\r") << "1=4 2=5";
    // These three bytes are the UTF-8 form of the full-width comma the row names, and it separates
    // like ",".
    QTest::newRow("full-width comma") << QByteArray("1\xef\xbc\x8c"
                                                    "2")
                                      << "1=1 2=2";

    // Signs.
    QTest::newRow("signs") << QByteArray("1.5 2 -3e2") << "1=1.5 2=2 3=-300";
    QTest::newRow("plus and fractions")
        << QByteArray("+2 -.5 +.25 .75") << "1=2 2=-0.5 3=0.25 4=0.75";
    // A minus right after a digit separates instead of signing, so "1-2" and dates split into
    // positive numbers.
    QTest::newRow("minus after a digit is no sign") << QByteArray("1-2") << "1=1 2=2";
    QTest::newRow("dates") << QByteArray("2024-03-07") << "1=2024 2=3 3=7";
    QTest::newRow("negative after comma") << QByteArray("1,-2") << "1=1 2=-2";
    // A sign or a dot with no digit is no number.
    QTest::newRow("lone signs and dots") << QByteArray("- + . -. +e") << "";

    // Exponents.
    QTest::newRow("exponents") << QByteArray("1e3 2.5E-3 1e+2 6.02e23")
                               << "1=1000 2=0.0025 3=100 4=6.02e+23";
    // An exponent mark with no digits after it ends the number before it.
    QTest::newRow("exponent without digits") << QByteArray("1e 2E+") << "1=1 2=2";
    // 1e999 is too large for a double and is skipped but still uses place 1, so 5 is named 2.
    QTest::newRow("out of range is skipped, keeps its place") << QByteArray("1e999 5") << "2=5";
    QTest::newRow("tiny underflow is skipped") << QByteArray("1e-999,7") << "2=7";

    // Names.
    QTest::newRow("equals") << QByteArray("t=21.5 h=40") << "t=21.5 h=40";
    QTest::newRow("colons") << QByteArray("t:21.5;h:40") << "t=21.5 h=40";
    QTest::newRow("spaced") << QByteArray("t = 21.5, h : -40") << "t=21.5 h=-40";
    // Any run of = or : between a name and its value counts as one mark.
    QTest::newRow("assignment") << QByteArray("a := 5 b==6") << "a=5 b=6";
    QTest::newRow("underscores and digits") << QByteArray("ch_2=1 x1:2") << "ch_2=1 x1=2";
    QTest::newRow("mixed names and places") << QByteArray("t=1 2 v:3") << "t=1 2=2 v=3";
    // A word names the next value only through a mark, so "speed 5" gives place 1.
    QTest::newRow("word without mark names nothing") << QByteArray("speed 5") << "1=5";
    // A separator between the mark and the value breaks the name.
    QTest::newRow("separator drops the name") << QByteArray("t=,5") << "1=5";
    QTest::newRow("chinese names") << QByteArray("温度=21.5 湿度：40") << "温度=21.5 湿度=40";
    QTest::newRow("full-width equals") << QByteArray("电压＝3.3") << "电压=3.3";
    // A unit right after a number is dropped; 12ms takes place 3, after T and H.
    QTest::newRow("units") << QByteArray("T=23.5C H=40% 12ms") << "T=23.5 H=40 3=12";
    // Colons between numbers name nothing, so 12:30:45 gives three places.
    QTest::newRow("clock times") << QByteArray("12:30:45 t=1") << "1=12 2=30 3=45 t=1";
    // ANSI colour sequences, ESC [ ... m, are skipped.
    QTest::newRow("colour sequence") << QByteArray("\x1b[32mT=21.5\x1b[0m") << "T=21.5";

    // Junk.
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("words only") << QByteArray("hello world: ok") << "";
    // Digits inside a word and hex literals give no value and take no place, so 7 is still place
    // 1.
    QTest::newRow("digits inside words") << QByteArray("ch2 abc123 x1F") << "";
    QTest::newRow("hexadecimal literal") << QByteArray("0x1F 0XFF 7") << "1=7";
    // A run with more than one dot is rejected whole.
    QTest::newRow("versions and addresses") << QByteArray("v1.2.3 192.168.1.1 1.2.3 9") << "1=9";
    QTest::newRow("nan and inf are words") << QByteArray("nan inf -inf NaN") << "";
    // A control byte such as 0x01, a zero byte, DEL or a lone ESC makes the whole line give
    // nothing, its numbers included.
    QTest::newRow("binary data") << QByteArray("\x01\x02 5 6", 7) << "";
    QTest::newRow("zero byte") << QByteArray("5\0"
                                             "6",
                                             3)
                               << "";
    QTest::newRow("delete byte") << QByteArray("5\x7f") << "";
    QTest::newRow("escape without bracket") << QByteArray("\x1b"
                                                          "5")
                                            << "";
    // A byte from 0x80 up counts as text and not as a control byte: here it ends the number and
    // T=21 is kept.
    QTest::newRow("latin-1 bytes are text") << QByteArray("T=21\xb0"
                                                          "C")
                                            << "T=21";

    // Very long lines.
    QTest::newRow("long name is no name")
        << QByteArray(PlotLineParser::maxNameLength + 1, 'a') + "=5"
        << "1=5";
    // One character past maxNameLength is no name and falls back to place 1, while a name of
    // exactly maxNameLength is kept.
    QTest::newRow("longest name") << QByteArray(PlotLineParser::maxNameLength, 'a') + "=5"
                                  << QString(PlotLineParser::maxNameLength, u'a') + "=5";
    // A run of 100,000 letters or of 100,000 digits gives no value.
    QTest::newRow("100k letters") << QByteArray(100000, 'a') << "";
    QTest::newRow("100k digits") << QByteArray(100000, '7') << "";
    // Long runs of spaces or junk do not break the name or the number that follows them.
    QTest::newRow("name, 100k spaces, value") << "t=" + QByteArray(100000, ' ') + "5"
                                              << "t=5";
    QTest::newRow("number after 100k junk") << QByteArray(100000, '#') + "42"
                                            << "1=42";
}

void TestPlotLineParser::parse()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QCOMPARE(text(PlotLineParser::parse(line)), expected);
}

void TestPlotLineParser::keepsAtMostSixteenValues()
{
    // A line of 10,000 numbers gives its first sixteen, named by place.
    const Values values = PlotLineParser::parse(numbered(10000, ","));
    // With maxValues at sixteen, the values past it are dropped.
    QCOMPARE(values.size(), PlotLineParser::maxValues);
    QCOMPARE(values.first(), (PlotValue{QStringLiteral("1"), 1}));
    QCOMPARE(values.last(), (PlotValue{QStringLiteral("16"), 16}));

    // Twenty pairs "n0=0" to "n19=19": named values stop at sixteen too, the last one kept being
    // n15.
    QByteArray named;
    for (int i = 0; i < 20; ++i)
        named += "n" + QByteArray::number(i) + "=" + QByteArray::number(i) + " ";
    const Values first = PlotLineParser::parse(named);
    QCOMPARE(first.size(), 16);
    QCOMPARE(first.last(), (PlotValue{QStringLiteral("n15"), 15}));
}

void TestPlotLineParser::splitsLines_data()
{
    // pending is the byte count of the line still waiting for its end in the splitter.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<qsizetype>("pending");

    using L = QList<QByteArray>;
    QTest::newRow("line feeds") << L{"1,2\n3,4\n"} << L{"1,2", "3,4"} << qsizetype(0);
    // CR, LF and CR LF each end a line, and the empty lines between them are never passed on.
    QTest::newRow("carriage returns") << L{"1\r2\r\n3\n\r"} << L{"1", "2", "3"} << qsizetype(0);
    QTest::newRow("empty lines skipped") << L{"\n\r\n\n"} << L{} << qsizetype(0);
    // Pieces of one line from several deliveries are joined, and the "x" after the last LF stays
    // pending as one byte.
    QTest::newRow("line across deliveries")
        << L{"t=2", "1.", "5 h", "=40\nx"} << L{"t=21.5 h=40"} << qsizetype(1);
    // "7" ends at the lone LF, the next LF gives an empty line that is skipped, and "8" waits.
    QTest::newRow("line end in its own delivery") << L{"7", "\n", "\n8"} << L{"7"} << qsizetype(1);
    QTest::newRow("nothing ended yet") << L{"1,2,3"} << L{} << qsizetype(5);
}

void TestPlotLineParser::splitsLines()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(qsizetype, pending);
    PlotLineSplitter splitter;
    QList<QByteArray> got;
    for (const QByteArray &chunk : chunks)
        splitter.feed(chunk, [&](QByteArrayView line) { got.append(line.toByteArray()); });
    QCOMPARE(got, lines);
    QCOMPARE(splitter.pendingSize(), pending);
}

void TestPlotLineParser::overlongLineIsDropped()
{
    PlotLineSplitter splitter;
    QList<QByteArray> got;
    const auto collect = [&](QByteArrayView line) { got.append(line.toByteArray()); };
    // Binary data without line ends, in pieces and in one piece: never kept beyond the limit.
    const QByteArray junk(PlotLineSplitter::maxLineLength / 3, 'z');
    // Ten pieces of a third of the limit go past it from the fourth piece on, yet the pending size
    // must stay within the limit.
    for (int i = 0; i < 10; ++i) {
        splitter.feed(junk, collect);
        QVERIFY(splitter.pendingSize() <= PlotLineSplitter::maxLineLength);
    }
    // The text up to the first LF still belongs to the overlong line and is dropped with it, so
    // only "1,2" comes out.
    splitter.feed("still the same line\n1,2\n", collect);
    QCOMPARE(got, QList<QByteArray>{"1,2"});

    got.clear();
    // A line one byte over the limit, given in one piece, is dropped whole, and the line after its
    // end still comes out.
    splitter.feed(QByteArray(PlotLineSplitter::maxLineLength + 1, '5') + "\n3\n", collect);
    QCOMPARE(got, QList<QByteArray>{"3"});
    // A line of exactly the limit passes.
    got.clear();
    const QByteArray longest(PlotLineSplitter::maxLineLength, '9');
    // Split across two feeds, a line of exactly maxLineLength is still passed on whole.
    splitter.feed(longest.first(100), collect);
    splitter.feed(longest.sliced(100) + "\n", collect);
    QCOMPARE(got, QList<QByteArray>{longest});
}

QTEST_GUILESS_MAIN(TestPlotLineParser)
#include "tst_plot_line_parser.moc"
