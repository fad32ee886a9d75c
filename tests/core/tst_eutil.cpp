#include "vl_lib/eutil.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TstEUtil : public QObject {
    Q_OBJECT
private slots:
    void hexStr2Hex_data();
    void hexStr2Hex();
    void toHexString_data();
    void toHexString();
    void textConversions();
    void stringToInt_data();
    void stringToInt();
    void trimSplit_data();
    void trimSplit();
    void uuidStr();
    void timeFormats();
    void cleanFileAndPathCreate();
};

using Values = QList<int>;

void TstEUtil::hexStr2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("expected");
    QTest::newRow("plain pairs") << "01 02 ff" << Values{1, 2, 255};
    QTest::newRow("two spaces skip the empty piece") << "1  a" << Values{1, 10};
    QTest::newRow("prefix and junk skipped, clamped") << "0x10 zz 100 -5" << Values{255, 0};
    QTest::newRow("line feed inside a piece") << "AB\ncd" << Values{};
    QTest::newRow("trailing line feed ignored") << "7f\n" << Values{127};
    QTest::newRow("empty text") << "" << Values{};
    QTest::newRow("spaces at both ends") << " 0A " << Values{10};
    QTest::newRow("three digits clamp") << "FFF" << Values{255};
    QTest::newRow("minus one clamps to zero") << "-1" << Values{0};
    QTest::newRow("plus sign allowed") << "+1f" << Values{31};
    QTest::newRow("sign alone skipped") << "- +" << Values{};
    QTest::newRow("tab around a piece") << "\t41\t 42" << Values{65, 66};
    QTest::newRow("very long piece stays clamped") << QString(200, u'f') << Values{255};
    QTest::newRow("leading zeros") << "0000000001" << Values{1};
    QTest::newRow("tab is no separator") << "41\t42" << Values{};
    QTest::newRow("non-latin digit refused") << QString::fromUtf8("４１ 41") << Values{65};
}

void TstEUtil::hexStr2Hex()
{
    QFETCH(QString, text);
    QFETCH(Values, expected);
    QCOMPARE(EUtil::hexStr2Hex(text), expected);
}

void TstEUtil::toHexString_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("example") << Values{1, 171, 255} << "01 ab ff";
    QTest::newRow("empty") << Values{} << "";
    QTest::newRow("zero") << Values{0} << "00";
    QTest::newRow("lowercase") << Values{10} << "0a";
    QTest::newRow("wide code unit keeps its digits") << Values{0x4e2d, 0x100} << "4e2d 100";
}

void TstEUtil::toHexString()
{
    QFETCH(Values, values);
    QFETCH(QString, expected);
    QCOMPARE(EUtil::toHexString(values), expected);
}

void TstEUtil::textConversions()
{
    QCOMPARE(EUtil::hexStr2String("48 69"), QString("Hi"));
    QCOMPARE(EUtil::hexStr2String("00 e4 ff"), QString(QChar(0)) + QChar(0xe4) + QChar(0xff));
    QCOMPARE(EUtil::string2HexStr("Hi"), QString("48 69"));
    QCOMPARE(EUtil::string2HexStr(QString(QChar(0x4e2d))), QString("4e2d"));
    // A wide character comes back from hex as 255: the round trip is exact only to U+00FF.
    QCOMPARE(EUtil::hexStr2Hex(EUtil::string2HexStr(QString(QChar(0x4e2d)))), Values{255});
    QString latin1;
    for (int c = 0; c < 256; ++c)
        latin1 += QChar(c);
    QCOMPARE(EUtil::hexStr2String(EUtil::string2HexStr(latin1)), latin1);
}

void TstEUtil::stringToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("baud") << "115200" << qint64(115200);
    QTest::newRow("negative") << "-5" << qint64(-5);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("letter after digits") << "12a" << qint64(0);
    QTest::newRow("plus sign") << "+5" << qint64(0);
    QTest::newRow("leading space") << " 5" << qint64(0);
    QTest::newRow("two minus signs") << "--5" << qint64(0);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("minus alone") << "-" << qint64(0);
    QTest::newRow("too large for 64 bits") << "99999999999999999999999" << qint64(0);
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << qint64(0);
}

void TstEUtil::stringToInt()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(EUtil::stringToInt(text), expected);
}

void TstEUtil::trimSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("trims pieces") << " a , b ,c" << "," << QStringList{"a", "b", "c"};
    QTest::newRow("keeps empty pieces") << "a,,b" << "," << QStringList{"a", "", "b"};
    QTest::newRow("empty text") << "" << "," << QStringList{""};
    QTest::newRow("carriage returns trimmed") << "x=1\r\ny=2\r" << "\n"
                                              << QStringList{"x=1", "y=2"};
}

void TstEUtil::trimSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, expected);
    QCOMPARE(EUtil::trimSplit(text, separator), expected);
}

void TstEUtil::uuidStr()
{
    const QRegularExpression shape("^[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = EUtil::uuidStr(12);
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        for (int k = 0; k < 12; k += 2)
            QVERIFY2(id.mid(k, 2) != "ff", qPrintable(id)); // values are 0..254
        seen.insert(id);
    }
    // Ids drawn in a tight loop must not repeat (a generator reseeded from the clock
    // for each draw gives runs of equal values).
    QCOMPARE(seen.size(), 2000);
    QCOMPARE(EUtil::uuidStr(7).size(), 6);
}

void TstEUtil::timeFormats()
{
    QVERIFY(QRegularExpression("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$")
                .match(EUtil::dateTimeToStringTimeMs())
                .hasMatch());
    const QString day = EUtil::dateTimeToStringDay();
    QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(day).hasMatch());
    QCOMPARE(day, QDate::currentDate().toString("yyyy-MM-dd"));
}

void TstEUtil::cleanFileAndPathCreate()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString deep = tmp.filePath("a/b/c");
    EUtil::pathCreate(deep);
    QVERIFY(QFileInfo(deep).isDir());
    EUtil::pathCreate(deep); // existing: nothing to do

    const QString file = deep + "/x.log";
    EUtil::cleanFile(file);
    QVERIFY(QFile::exists(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    EUtil::cleanFile(file);
    QCOMPARE(QFileInfo(file).size(), 0);

    QVERIFY_THROWS_EXCEPTION(VlError, EUtil::cleanFile(tmp.filePath("missing/x.log")));
}

QTEST_GUILESS_MAIN(TstEUtil)
#include "tst_eutil.moc"
