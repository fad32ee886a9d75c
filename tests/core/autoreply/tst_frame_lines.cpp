// Frames files: one frame per line, as hex or as text, with the line of any malformed one.

#include "vl_lib/com/autoreply/frame_lines.h"

#include <QTest>

using Frames = QList<QByteArray>;

// Checks FrameLines::parse in both formats. It checks what is read, with each frame's line, and
// what is refused, with the failing line and the word the error names.
class TestFrameLines : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
};

void TestFrameLines::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<Frames>("frames");
    // Holds the 1-based source line of each frame, in the same order as frames.
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("hex, either case")
        << "01 03 00 00 00 0A C5 CD\n"
        << true << Frames{QByteArray::fromHex("01030000000ac5cd")} << QList<int>{1};
    // A run of digits is read two at a time, so "0103" gives two bytes, while a lone digit is one
    // byte: "5 f" gives 05 0F.
    QTest::newRow("hex, runs of bytes and single digits")
        << "0103 0a\n5 f\n"
        << true << Frames{QByteArray::fromHex("01030a"), QByteArray::fromHex("050f")}
        << QList<int>{1, 2};
    QTest::newRow("hex, blanks, comments and CRLF")
        << "# a comment\r\n\r\n  01\t02  \r\n   # indented comment\n03\n"
        << true << Frames{QByteArray::fromHex("0102"), QByteArray::fromHex("03")}
        << QList<int>{3, 5};
    QTest::newRow("hex, no final line break") << "ff" << true << Frames{"\xff"} << QList<int>{1};
    QTest::newRow("text, one byte per character")
        << "AT\r\nAT+CSQ?\n\n# not a comment\n"
        << false << Frames{"AT", "AT+CSQ?", "# not a comment"} << QList<int>{1, 2, 4};
    // The UTF-8 input decodes to U+00E5 and U+00FF, which become the single bytes E5 and FF.
    QTest::newRow("text, Latin-1 characters as their bytes")
        << QString::fromUtf8("\xc3\xa5\xc3\xbf\n") << false << Frames{"\xe5\xff"} << QList<int>{1};
    // An empty input still parses as ok, with no frames and no lines.
    QTest::newRow("empty file") << "" << true << Frames{} << QList<int>{};
}

void TestFrameLines::reads()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(Frames, frames);
    QFETCH(QList<int>, lines);
    const FrameLines::Parsed parsed =
        FrameLines::parse(text, hex ? FrameLines::Format::Hex : FrameLines::Format::Text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.frames, frames);
    QCOMPARE(parsed.lines, lines);
}

void TestFrameLines::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("named");
    // Counts the frames read from the lines before the failing one. They stay in the result even
    // though parsing failed.
    QTest::addColumn<int>("before");

    QTest::newRow("not a hex digit") << "01 02\n01 zz 03\n04\n" << true << 2 << "zz" << 1;
    // Single digits are allowed, but a run of three cannot split into whole bytes and is refused.
    QTest::newRow("odd run of digits") << "010\n" << true << 1 << "010" << 0;
    QTest::newRow("0x prefix") << "\n\n0x01\n" << true << 3 << "0x01" << 0;
    QTest::newRow("comma separated") << "01,02\n" << true << 1 << "01,02" << 0;
    QTest::newRow("text beyond one byte") << "AT\nA中\n" << false << 2 << "中" << 1;
}

void TestFrameLines::refuses()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(int, line);
    QFETCH(QString, named);
    QFETCH(int, before);
    const FrameLines::Parsed parsed =
        FrameLines::parse(text, hex ? FrameLines::Format::Hex : FrameLines::Format::Text);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.errorLine, line);
    QVERIFY2(parsed.error.contains(named), qPrintable(parsed.error));
    QCOMPARE(parsed.frames.size(), before);
}

// Creates no application object, since parsing needs none.
QTEST_APPLESS_MAIN(TestFrameLines)
#include "tst_frame_lines.moc"
