// Applying a check to a frame: appending it in either byte order over a range of the frame,
// the errors that leave a frame without one, verifying a frame's trailing check with the same
// settings, and finding which catalogue algorithms a frame's last bytes match.

#include "vl_lib/check/checksum_catalogue.h"
#include "vl_lib/check/frame_check.h"

#include <QTest>

// Registering both types lets QTest::addColumn and QFETCH hold a FrameCheck or a Verdict in a data
// row; the verify rows need Verdict as their column type.
Q_DECLARE_METATYPE(FrameCheck)
Q_DECLARE_METATYPE(FrameCheck::Verdict)

namespace {

// Builds the test bytes from hex text, so "0102" gives the two bytes 0x01 0x02.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestFrameCheck : public QObject {
    Q_OBJECT

private slots:
    void append_data();
    void append();
    void appendErrors_data();
    void appendErrors();
    void verify_data();
    void verify();
    void appendedFramesVerify();
    void matchesOf_data();
    void matchesOf();
};

// Each row gives a check as {algorithm, high byte first, from, skipEnd}, a frame, and the bytes
// expected to go out: the whole frame followed by its check value.
void TestFrameCheck::append_data()
{
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray digits("123456789");
    // With no algorithm the frame goes out unchanged and no error is reported.
    QTest::newRow("no check") << FrameCheck{} << hex("0102") << hex("0102");
    // The CRC of this request is 0xcdc5: low byte first it is appended as c5 cd, and in the next
    // row, high byte first, as cd c5.
    QTest::newRow("modbus read, low byte first")
        << FrameCheck{"CRC-16/MODBUS"} << hex("01030000000a") << hex("01030000000ac5cd");
    QTest::newRow("modbus read, high byte first")
        << FrameCheck{"CRC-16/MODBUS", true} << hex("01030000000a") << hex("01030000000acdc5");
    QTest::newRow("xmodem, high byte first")
        << FrameCheck{"CRC-16/XMODEM", true} << digits << digits + hex("31c3");
    QTest::newRow("crc-32, low byte first")
        << FrameCheck{"CRC-32"} << digits << digits + hex("2639f4cb");
    // The same CRC-32 of "123456789" as the row above, 0xcbf43926, here written high byte first.
    QTest::newRow("crc-32, high byte first")
        << FrameCheck{"CRC-32", true} << digits << digits + hex("cbf43926");
    QTest::newRow("crc-32/mpeg-2, high byte first")
        << FrameCheck{"CRC-32/MPEG-2", true} << digits << digits + hex("0376e6e7");
    // The bytes 0x31 to 0x39 sum to 477 = 0x1dd, and SUM8 keeps 0xdd; a one-byte value reads the
    // same in either order.
    QTest::newRow("one byte: order does not matter")
        << FrameCheck{"SUM8", true} << digits << digits + hex("dd");
    // The algorithm is looked up under this name too, and gives 0x29b1 over the digits.
    QTest::newRow("alias") << FrameCheck{"CRC-16/IBM-3740", true} << digits << digits + hex("29b1");
    // STX 'A' 'B' ETX, the XOR over 'A' 'B' only, after the ETX.
    QTest::newRow("from 1, less 1 at the end")
        << FrameCheck{"XOR8", false, 1, 1} << hex("02414203") << hex("0241420303");
    // From byte 2 with nothing skipped at the end, SUM8 covers 03 04, so 0x07 goes after the whole
    // frame.
    QTest::newRow("from 2") << FrameCheck{"SUM8", false, 2} << hex("01020304") << hex("0102030407");
    // Only the last byte, 04, is covered, and SUM8-NEG gives 0x100 - 4 = 0xfc.
    QTest::newRow("one byte covered")
        << FrameCheck{"SUM8-NEG", false, 3} << hex("01020304") << hex("01020304fc");
}

// A successful append must leave error empty, and its frame must equal the "sent" column.
void TestFrameCheck::append()
{
    QFETCH(FrameCheck, check);
    QFETCH(QByteArray, frame);
    const FrameCheck::Appended out = check.append(frame);
    QCOMPARE(out.error, QString());
    QTEST(out.frame, "sent");
}

// The expected messages quote the from and skipEnd settings and the frame size, so a refused range
// can be told apart.
void TestFrameCheck::appendErrors_data()
{
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown algorithm")
        << FrameCheck{"CRC-64/XZ"} << hex("0102") << "未知的校验算法 \"CRC-64/XZ\"";
    // From byte 1 less 1 at the end, a 2-byte frame has no covered byte left.
    QTest::newRow("nothing left")
        << FrameCheck{"SUM8", false, 1, 1} << hex("0102")
        << "校验范围 (从字节 1 起, 末尾除去 1 字节) 不含这 2 字节中的任何字节";
    QTest::newRow("from past the end")
        << FrameCheck{"CRC-32", false, 5} << hex("010203")
        << "校验范围 (从字节 5 起, 末尾除去 0 字节) 不含这 3 字节中的任何字节";
    // An empty frame is refused even with the full range.
    QTest::newRow("empty frame") << FrameCheck{"CRC-16/MODBUS"} << QByteArray()
                                 << "校验范围 (从字节 0 起, 末尾除去 0 字节) 不含这 0 "
                                    "字节中的任何字节";
    // A negative start is refused with the same message, not treated as 0.
    QTest::newRow("negative start")
        << FrameCheck{"SUM8", false, -1} << hex("0102")
        << "校验范围 (从字节 -1 起, 末尾除去 0 字节) 不含这 2 字节中的任何字节";
}

// A refused append gives an empty frame, not the frame it was given.
void TestFrameCheck::appendErrors()
{
    QFETCH(FrameCheck, check);
    QFETCH(QByteArray, frame);
    const FrameCheck::Appended out = check.append(frame);
    QTEST(out.error, "error");
    QCOMPARE(out.frame, QByteArray());
}

// verify reads the check from the frame's last bytes with the same settings that append uses.
void TestFrameCheck::verify_data()
{
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<FrameCheck::Verdict>("verdict");
    using V = FrameCheck::Verdict;
    QTest::newRow("modbus reply") << FrameCheck{"CRC-16/MODBUS"} << hex("010304000000e67bb9")
                                  << V::Match;
    QTest::newRow("modbus request")
        << FrameCheck{"CRC-16/MODBUS"} << hex("01030000000ac5cd") << V::Match;
    // These bytes are right low byte first, so reading them high byte first gives a mismatch.
    QTest::newRow("wrong byte order")
        << FrameCheck{"CRC-16/MODBUS", true} << hex("01030000000ac5cd") << V::Mismatch;
    // One bit changed in the covered bytes (0a to 0b) while the check stays the same.
    QTest::newRow("one bit off") << FrameCheck{"CRC-16/MODBUS"} << hex("01030000000bc5cd")
                                 << V::Mismatch;
    // Once the two check bytes are taken off nothing is left to cover, so the verdict is TooShort
    // rather than Mismatch.
    QTest::newRow("check alone") << FrameCheck{"CRC-16/MODBUS"} << hex("c5cd") << V::TooShort;
    // Without its 1-byte check, 02 03 keeps 2 bytes; from 1 less 1 at the end covers none of them.
    QTest::newRow("range leaves nothing")
        << FrameCheck{"XOR8", false, 1, 1} << hex("020303") << V::TooShort;
    // Verifies the frame that the "from 1, less 1 at the end" append row produces.
    QTest::newRow("range") << FrameCheck{"XOR8", false, 1, 1} << hex("0241420303") << V::Match;
    // A missing or unknown algorithm gives Unknown, never Mismatch.
    QTest::newRow("no algorithm") << FrameCheck{} << hex("0102") << V::Unknown;
    QTest::newRow("unknown algorithm") << FrameCheck{"CRC-5/USB"} << hex("0102") << V::Unknown;
}

void TestFrameCheck::verify()
{
    QFETCH(FrameCheck, check);
    QFETCH(QByteArray, frame);
    QTEST(check.verify(frame), "verdict");
}

void TestFrameCheck::appendedFramesVerify()
{
    // Every algorithm, both orders, a few ranges: what append makes, verify accepts, and
    // with any one bit of the frame flipped it no longer does (every catalogue algorithm
    // notices a single flipped bit).
    const QByteArray frame = hex("7e01100001000204d2162e55aa");
    // Runs over every name in the catalogue, so an algorithm added there is checked here too.
    for (const QString &name : ChecksumCatalogue::names()) {
        // Two settings for each algorithm: the full range low byte first, and from byte 1 less 2
        // at the end, high byte first.
        for (const FrameCheck &check :
             {FrameCheck{name, false, 0, 0}, FrameCheck{name, true, 1, 2}}) {
            const QByteArray sent = check.append(frame).frame;
            QVERIFY2(check.verify(sent) == FrameCheck::Verdict::Match, qPrintable(name));
            // Only bits in covered bytes are flipped: with the 13-byte frame, from 1 and skipEnd
            // 2, that is bits 8 to 87, so bytes 1 to 10.
            for (qsizetype bit = 0; bit < (frame.size() - check.skipEnd) * 8; ++bit) {
                if (bit / 8 < check.from)
                    continue;
                QByteArray damaged = sent;
                // Flips bit bit%8 of byte bit/8; the XOR gives an int, so it is cast back to char.
                damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
                QVERIFY2(check.verify(damaged) == FrameCheck::Verdict::Mismatch,
                         qPrintable(QStringLiteral("%1 bit %2").arg(name).arg(bit)));
            }
        }
    }
}

// Each row gives a frame and the names that matchesOf should report, in the order it reports them.
void TestFrameCheck::matchesOf_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("expected"); // name, with " BE" for high byte first
    const QByteArray digits("123456789");
    // By chance the XOR of the first seven bytes is 0xcd too.
    QTest::newRow("modbus request")
        << hex("01030000000ac5cd") << QStringList{"XOR8", "CRC-16/MODBUS"};
    QTest::newRow("xmodem") << digits + hex("31c3") << QStringList{"CRC-16/XMODEM BE"};
    QTest::newRow("crc-32") << digits + hex("2639f4cb") << QStringList{"CRC-32"};
    // 0xe3069283 is the CRC-32C of the digits, here written high byte first.
    QTest::newRow("crc-32c, high first") << digits + hex("e3069283") << QStringList{"CRC-32C BE"};
    // SUM8-NEG and LRC are one value under two names.
    QTest::newRow("negated sum") << digits + hex("23") << QStringList{"SUM8-NEG", "LRC"};
    QTest::newRow("sum") << digits + hex("dd") << QStringList{"SUM8"};
    // XOR8 and SUM8 of the single byte 41 would both give 41, yet no match is expected: a frame
    // with one covered byte gives none.
    QTest::newRow("one byte covered") << hex("4141") << QStringList{};
    QTest::newRow("single byte") << hex("41") << QStringList{};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

// Every match must use the full range, with from and skipEnd both 0; the " BE" suffix lets name
// and byte order be compared in one list.
void TestFrameCheck::matchesOf()
{
    QFETCH(QByteArray, frame);
    QStringList found;
    for (const FrameCheck &match : FrameCheck::matchesOf(frame)) {
        QCOMPARE(match.from, 0);
        QCOMPARE(match.skipEnd, 0);
        found.append(match.algorithm + (match.bigEndian ? QStringLiteral(" BE") : QString()));
    }
    QTEST(found, "expected");
}

// Runs the tests without an application object.
QTEST_APPLESS_MAIN(TestFrameCheck)
#include "tst_frame_check.moc"
