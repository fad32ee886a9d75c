// What selected bytes read as: integers and floats of every width in both byte orders and, for
// 32 bits, both word orders; types the bytes are too few for, or orders that do not apply to
// them, read as nothing; the bits; at most eight bytes are kept.

#include "vl_lib/fields/byte_fields.h"

#include <QTest>

using Type = ByteFields::Type;
using Order = ByteFields::Order;

// Registering both enums with the meta-type system lets them serve as QTest data columns and be
// read back with QFETCH.
Q_DECLARE_METATYPE(ByteFields::Type)
Q_DECLARE_METATYPE(ByteFields::Order)

class TestByteFields : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void bitsAndHex_data();
    void bitsAndHex();
    void keepsEightBytes();
};

// Each row pairs the bytes with a type and an order and gives the text expected. An empty text
// means the type does not fit those bytes or that order, and values() checks this against fits()
// and raw() as well.
void TestByteFields::values_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Type>("type");
    QTest::addColumn<Order>("order");
    QTest::addColumn<QString>("text"); // "" when it does not fit
    // fromHex turns pairs of hex digits into bytes, so "0102" becomes the two bytes 0x01 and 0x02.
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    const Order high = Order::HighFirst;
    const Order low = Order::LowFirst;
    // The 32-bit orders are named by where the bytes of ABCD land: cdab keeps each 16-bit word
    // high first but puts the low word first, and badc keeps the word order but swaps the bytes
    // inside each word.
    const Order cdab = Order::HighFirstWordsSwapped;
    const Order badc = Order::LowFirstWordsSwapped;

    QTest::newRow("uint8") << hex("80") << Type::UInt8 << high << "128";
    QTest::newRow("int8") << hex("80") << Type::Int8 << low << "-128";
    // With two bytes, an 8-bit type reads only the first one, 0x7f = 127, and ignores the 0x80
    // after it.
    QTest::newRow("int8 of 2 bytes: the first") << hex("7f80") << Type::Int8 << high << "127";
    QTest::newRow("uint16 high first") << hex("0102") << Type::UInt16 << high << "258";
    // Low first puts the second byte on top: 0x02 * 256 + 0x01 = 513, where high first gives
    // 0x0102 = 258.
    QTest::newRow("uint16 low first") << hex("0102") << Type::UInt16 << low << "513";
    QTest::newRow("int16 high first") << hex("fffe") << Type::Int16 << high << "-2";
    // Read low first, the bytes form 0xfeff = 65279, which as a signed 16-bit value is 65279 -
    // 65536 = -257.
    QTest::newRow("int16 low first") << hex("fffe") << Type::Int16 << low << "-257";
    // One byte is too few for 16 bits, and a words-swapped order has no meaning for a single word,
    // so both rows expect nothing.
    QTest::newRow("uint16 of 1 byte") << hex("01") << Type::UInt16 << high << "";
    QTest::newRow("uint16 words swapped") << hex("0102") << Type::UInt16 << cdab << "";
    // 3.14 as a float32 is 0x4048f5c3.
    QTest::newRow("float32 ABCD") << hex("4048f5c3") << Type::Float32 << high << "3.14";
    QTest::newRow("float32 DCBA") << hex("c3f54840") << Type::Float32 << low << "3.14";
    QTest::newRow("float32 CDAB") << hex("f5c34048") << Type::Float32 << cdab << "3.14";
    QTest::newRow("float32 BADC") << hex("4840c3f5") << Type::Float32 << badc << "3.14";
    // Reading the same four bytes in a wrong order still gives a valid float, only a different
    // one, so the order is really applied and not ignored.
    QTest::newRow("float32 ABCD read low first")
        << hex("4048f5c3") << Type::Float32 << low << "-490.56445";
    QTest::newRow("float32 ABCD read CDAB")
        << hex("4048f5c3") << Type::Float32 << cdab << "-4.9502034e+32";
    QTest::newRow("float32 of 3 bytes") << hex("4048f5") << Type::Float32 << high << "";
    // The sign bit alone reads as "-0" and not "0", and NaN and infinity keep their own spellings.
    QTest::newRow("float32 minus zero") << hex("80000000") << Type::Float32 << high << "-0";
    QTest::newRow("float32 nan") << hex("7fc00000") << Type::Float32 << high << "nan";
    QTest::newRow("float32 infinity") << hex("0000807f") << Type::Float32 << low << "inf";
    QTest::newRow("uint32 high first") << hex("4048f5c3") << Type::UInt32 << high << "1078523331";
    QTest::newRow("uint32 low first") << hex("4048f5c3") << Type::UInt32 << low << "3287631936";
    // CDAB swaps the two words, so 0001 0002 reads as 0x00020001 = 131073.
    QTest::newRow("uint32 CDAB") << hex("00010002") << Type::UInt32 << cdab << "131073";
    // BADC swaps the bytes inside each word, so 00 01 00 02 becomes 0x01000200 = 16777728.
    QTest::newRow("uint32 BADC") << hex("00010002") << Type::UInt32 << badc << "16777728";
    QTest::newRow("int32 high first") << hex("c3f54840") << Type::Int32 << high << "-1007335360";
    // Swapping the words of fffe ffff gives 0xfffffffe, which is -2 as a signed 32-bit value.
    QTest::newRow("int32 CDAB") << hex("fffeffff") << Type::Int32 << cdab << "-2";
    QTest::newRow("uint64 all ones")
        << hex("ffffffffffffffff") << Type::UInt64 << high << "18446744073709551615";
    QTest::newRow("int64 all ones") << hex("ffffffffffffffff") << Type::Int64 << low << "-1";
    QTest::newRow("int64 low first")
        << hex("feffffffffffff7f") << Type::Int64 << low << "9223372036854775806";
    QTest::newRow("int64 most negative")
        << hex("8000000000000000") << Type::Int64 << high << "-9223372036854775808";
    QTest::newRow("float64 high first")
        << hex("400921fb54442d18") << Type::Float64 << high << "3.141592653589793";
    QTest::newRow("float64 low first") << hex("000000000000f83f") << Type::Float64 << low << "1.5";
    // Seven bytes are too few for 64 bits, and the words-swapped orders are refused for 8-byte
    // types, so both rows give nothing.
    QTest::newRow("float64 of 7 bytes") << hex("000000000000f8") << Type::Float64 << low << "";
    QTest::newRow("float64 words swapped")
        << hex("000000000000f83f") << Type::Float64 << badc << "";
}

// The three readings must agree: the text is empty exactly when fits() is false and raw() holds no
// value.
void TestByteFields::values()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Type, type);
    QFETCH(Order, order);
    QFETCH(QString, text);
    const ByteFields fields(bytes);
    QCOMPARE(fields.text(type, order), text);
    QCOMPARE(fields.fits(type, order), !text.isEmpty());
    QCOMPARE(fields.raw(type, order).has_value(), !text.isEmpty());
}

// Bits are written as one group of eight per byte and hex as one lowercase pair per byte, both
// separated by spaces; no bytes give two empty texts.
void TestByteFields::bitsAndHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("hex");
    QTest::newRow("one") << QByteArray::fromHex("41") << "01000001"
                         << "41";
    QTest::newRow("two") << QByteArray::fromHex("80ff") << "10000000 11111111"
                         << "80 ff";
    QTest::newRow("none") << QByteArray() << ""
                          << "";
}

void TestByteFields::bitsAndHex()
{
    QFETCH(QByteArray, bytes);
    const ByteFields fields(bytes);
    // QTEST compares the value with the named column of the current row without a separate QFETCH.
    QTEST(fields.bitsText(), "bits");
    QTEST(fields.hexText(), "hex");
}

void TestByteFields::keepsEightBytes()
{
    // Ten bytes are given, but only the first eight are kept, so 09 and 0a are dropped.
    const ByteFields fields(QByteArray::fromHex("0102030405060708090a"));
    QCOMPARE(fields.bytes(), QByteArray::fromHex("0102030405060708"));
    // The eight kept bytes read high first as 0x0102030405060708 = 72623859790382856.
    QCOMPARE(fields.text(Type::UInt64, Order::HighFirst), QStringLiteral("72623859790382856"));
    // Every type fits eight bytes in both byte orders.
    for (Type type : ByteFields::kTypes) {
        QVERIFY(fields.fits(type, Order::HighFirst));
        QVERIFY(fields.fits(type, Order::LowFirst));
        // Even with eight bytes present, only the 4-byte types accept a words-swapped order.
        QCOMPARE(fields.fits(type, Order::HighFirstWordsSwapped), ByteFields::sizeOf(type) == 4);
    }
}

QTEST_APPLESS_MAIN(TestByteFields)
#include "tst_byte_fields.moc"
