// The checksum catalogue: every algorithm gives its published check value for the nine bytes
// "123456789" and carries the parameters the catalogue of parametrised CRC algorithms gives it;
// names and aliases find their algorithm, other spellings none.

#include "vl_lib/check/checksum_catalogue.h"

#include <QTest>

class TestChecksumCatalogue : public QObject {
    Q_OBJECT

private slots:
    void checkValues_data();
    void checkValues();
    void namesInOrder();
    void lookup_data();
    void lookup();
    void emptyAndLongInput();
};

void TestChecksumCatalogue::checkValues_data()
{
    // Each row names an entry, the parameters it must carry, and its value for the nine bytes
    // "123456789".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<uint>("poly");
    QTest::addColumn<uint>("init");
    QTest::addColumn<bool>("refIn");
    QTest::addColumn<bool>("refOut");
    QTest::addColumn<uint>("xorOut");
    QTest::addColumn<uint>("check");
    // The sums by hand: 0x31 + ... + 0x39 = 0x1dd; 0x31 ^ ... ^ 0x39 = 0x31.
    QTest::newRow("SUM8") << "SUM8" << 8 << 0u << 0u << false << false << 0u << 0xddu;
    // SUM8-NEG is the two's complement of SUM8 in one byte: 0x100 - 0xdd = 0x23; the LRC row gives
    // the same value for this input.
    QTest::newRow("SUM8-NEG") << "SUM8-NEG" << 8 << 0u << 0u << false << false << 0u << 0x23u;
    // The non-CRC entries carry zero for every CRC parameter, as their rows show.
    QTest::newRow("XOR8") << "XOR8" << 8 << 0u << 0u << false << false << 0u << 0x31u;
    QTest::newRow("LRC") << "LRC" << 8 << 0u << 0u << false << false << 0u << 0x23u;
    // The published entries (width, poly, init, refin, refout, xorout, check).
    QTest::newRow("CRC-8/SMBUS") << "CRC-8/SMBUS" << 8 << 0x07u << 0x00u << false << false << 0x00u
                                 << 0xf4u;
    QTest::newRow("CRC-8/MAXIM-DOW")
        << "CRC-8/MAXIM-DOW" << 8 << 0x31u << 0x00u << true << true << 0x00u << 0xa1u;
    QTest::newRow("CRC-16/MODBUS")
        << "CRC-16/MODBUS" << 16 << 0x8005u << 0xffffu << true << true << 0x0000u << 0x4b37u;
    QTest::newRow("CRC-16/CCITT-FALSE")
        << "CRC-16/CCITT-FALSE" << 16 << 0x1021u << 0xffffu << false << false << 0x0000u << 0x29b1u;
    QTest::newRow("CRC-16/XMODEM")
        << "CRC-16/XMODEM" << 16 << 0x1021u << 0x0000u << false << false << 0x0000u << 0x31c3u;
    QTest::newRow("CRC-16/KERMIT")
        << "CRC-16/KERMIT" << 16 << 0x1021u << 0x0000u << true << true << 0x0000u << 0x2189u;
    QTest::newRow("CRC-16/X-25") << "CRC-16/X-25" << 16 << 0x1021u << 0xffffu << true << true
                                 << 0xffffu << 0x906eu;
    QTest::newRow("CRC-16/USB") << "CRC-16/USB" << 16 << 0x8005u << 0xffffu << true << true
                                << 0xffffu << 0xb4c8u;
    QTest::newRow("CRC-32") << "CRC-32" << 32 << 0x04c11db7u << 0xffffffffu << true << true
                            << 0xffffffffu << 0xcbf43926u;
    QTest::newRow("CRC-32C") << "CRC-32C" << 32 << 0x1edc6f41u << 0xffffffffu << true << true
                             << 0xffffffffu << 0xe3069283u;
    QTest::newRow("CRC-32/MPEG-2") << "CRC-32/MPEG-2" << 32 << 0x04c11db7u << 0xffffffffu << false
                                   << false << 0x00000000u << 0x0376e6e7u;
}

void TestChecksumCatalogue::checkValues()
{
    QFETCH(QString, name);
    // find gives a pointer into the catalogue, or null when the name is not one it knows.
    const Checksum *algo = ChecksumCatalogue::find(name);
    QVERIFY(algo);
    QCOMPARE(algo->name, name);
    QTEST(algo->width, "width");
    // The fields are cast to uint because QTEST fails when the fetched column and the value differ
    // in type.
    QTEST(uint(algo->poly), "poly");
    QTEST(uint(algo->init), "init");
    QTEST(algo->refIn, "refIn");
    QTEST(algo->refOut, "refOut");
    QTEST(uint(algo->xorOut), "xorOut");
    QTEST(uint(algo->check), "check");
    // The stored check value and a fresh computation are both compared with the same column, so an
    // error in either one fails the row.
    QTEST(uint(algo->of("123456789")), "check");
}

void TestChecksumCatalogue::namesInOrder()
{
    // names() gives the catalogue's own order, and all() has exactly one entry for each name.
    QCOMPARE(ChecksumCatalogue::names(),
             QStringList({"SUM8", "SUM8-NEG", "XOR8", "LRC", "CRC-8/SMBUS", "CRC-8/MAXIM-DOW",
                          "CRC-16/MODBUS", "CRC-16/CCITT-FALSE", "CRC-16/XMODEM", "CRC-16/KERMIT",
                          "CRC-16/X-25", "CRC-16/USB", "CRC-32", "CRC-32C", "CRC-32/MPEG-2"}));
    QCOMPARE(qsizetype(ChecksumCatalogue::all().size()), ChecksumCatalogue::names().size());
}

void TestChecksumCatalogue::lookup_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found"); // "" for none
    QTest::newRow("name") << "CRC-16/XMODEM"
                          << "CRC-16/XMODEM";
    // An alias finds its entry, whose name is the catalogue's own and not the one asked for.
    QTest::newRow("catalogue name of CCITT-FALSE") << "CRC-16/IBM-3740"
                                                   << "CRC-16/CCITT-FALSE";
    QTest::newRow("catalogue name of CRC-32") << "CRC-32/ISO-HDLC"
                                              << "CRC-32";
    QTest::newRow("catalogue name of CRC-32C") << "CRC-32/ISCSI"
                                               << "CRC-32C";
    QTest::newRow("catalogue name of X-25") << "CRC-16/IBM-SDLC"
                                            << "CRC-16/X-25";
    QTest::newRow("BCC") << "BCC"
                         << "XOR8";
    // Matching is exact: a change of case or a leading blank finds nothing, as do an unknown name
    // and an empty one.
    QTest::newRow("other case") << "crc-16/modbus"
                                << "";
    QTest::newRow("blank around") << " CRC-32"
                                  << "";
    QTest::newRow("unknown") << "CRC-64/XZ"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestChecksumCatalogue::lookup()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    const Checksum *algo = ChecksumCatalogue::find(asked);
    // A null result is mapped to an empty QString so that it compares with the "" rows.
    QCOMPARE(algo ? algo->name : QString(), found);
}

void TestChecksumCatalogue::emptyAndLongInput()
{
    // No bytes: the CRC's initial value through its final XOR (reflection leaves the all-ones
    // and zero values alone); a long input is taken whole, not piecewise.
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("CRC-16/MODBUS"))->of({}), 0xffffu);
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("CRC-32"))->of({}), 0u);
    // With no bytes the sum is 0, and its two's complement in one byte is 0 as well.
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("SUM8-NEG"))->of({}), 0u);
    // 1 << 20 is 1048576 bytes, all 0xa5.
    const QByteArray megabyte(1 << 20, '\xa5');
    // 0xa5 * 2^20 is a multiple of 256; an odd count of 0xa5 XORs to 0xa5.
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("SUM8"))->of(megabyte), 0u);
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("XOR8"))->of(megabyte + '\xa5'), 0xa5u);
    // Python's zlib.crc32 and binascii.crc_hqx (CRC-16/XMODEM) of the same megabyte.
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("CRC-32"))->of(megabyte), 0xbf513fe6u);
    QCOMPARE(ChecksumCatalogue::find(QStringLiteral("CRC-16/XMODEM"))->of(megabyte), 0x1002u);
}

QTEST_APPLESS_MAIN(TestChecksumCatalogue)
#include "tst_checksum_catalogue.moc"
