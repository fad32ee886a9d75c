// The workbench's frames: read from receive files (their received lines, hex or text) and
// frames files, and kept per auto-reply list in the data folder.

#include "support/test_data.h"
#include "support/test_files.h"
#include "vl_lib/com/autoreply/bench_frames.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets FrameLines::Format serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FrameLines::Format)

class TestBenchFrames : public QObject {
    Q_OBJECT

    Managers m_managers;

private slots:
    void fromFile_data();
    void fromFile();
    void keptPerList();
    void unreadableFileKeepsNothingAndIsReplaced();
};

// Each row gives a file's contents, the frame text expected from it, the format it should be read
// as, and how many received lines were found (0 for a frames file).
void TestBenchFrames::fromFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("frames");
    QTest::addColumn<FrameLines::Format>("format");
    QTest::addColumn<int>("recvLines");

    using F = FrameLines::Format;
    // Only RECV lines count. The SEND line in the middle is dropped, and the two received payloads
    // are joined by a line break with none after the last.
    QTest::newRow("hex receive file, sends left out")
        << "[10:00:00.001 RECV:]01 03 00 00\n[10:00:00.002 SEND:]01 03 02 00 0a\n"
           "[10:00:00.105 RECV:]ff\n"
        << "01 03 00 00\nff" << F::Hex << 2;
    QTest::newRow("text receive file, tag only, CRLF")
        << "[RECV:]AT+GMR\r\n[SEND:]OK\r\n[RECV:]AT\r\n" << "AT+GMR\nAT" << F::Text << 2;
    // One received line that is not hex ("hello") makes the whole file text, so "ab" stays two
    // characters rather than becoming one byte.
    QTest::newRow("receive file of text that looks partly like hex")
        << "[12:00:00.000 RECV:]ab\n[12:00:00.100 RECV:]hello\n" << "ab\nhello" << F::Text << 2;
    // A frames file comes back as written, with its comment and blank line, and only CRLF turned
    // into LF.
    QTest::newRow("hex frames file") << "# poll\n01 03 00 00 00 0A C5 CD\r\n\n02\n"
                                     << "# poll\n01 03 00 00 00 0A C5 CD\n\n02\n" << F::Hex << 0;
    QTest::newRow("text frames file") << "hello\nworld\n" << "hello\nworld\n" << F::Text << 0;
}

void TestBenchFrames::fromFile()
{
    QFETCH(QString, file);
    QFETCH(QString, frames);
    QFETCH(FrameLines::Format, format);
    QFETCH(int, recvLines);
    // Starts at -1 so the comparison proves fromFile wrote the count, even when it is 0.
    int found = -1;
    const BenchFrames::Text text = BenchFrames::fromFile(file, &found);
    QCOMPARE(text.text, frames);
    QCOMPARE(text.format, format);
    QCOMPARE(found, recvLines);
    // What is loaded runs as frames.
    QVERIFY(FrameLines::parse(text.text, text.format).ok());
}

void TestBenchFrames::keptPerList()
{
    QTemporaryDir dir;
    QVERIFY(TestData::useDataDir(dir.path()));
    // Before any keep, the data folder holds nothing for this list.
    QVERIFY(!BenchFrames::kept(QStringLiteral("modbus")));
    BenchFrames::keep(QStringLiteral("modbus"), {QStringLiteral("01 03\n02"), FrameLines::Format::Hex});
    BenchFrames::keep(QStringLiteral("at"), {QStringLiteral("AT\nAT+GMR"), FrameLines::Format::Text});
    // A second keep for the same list replaces its frames: "05" is read back, not "01 03\n02", and
    // the "at" list is untouched.
    BenchFrames::keep(QStringLiteral("modbus"), {QStringLiteral("05"), FrameLines::Format::Hex});
    QVERIFY(BenchFrames::filePath().startsWith(dir.path() + QStringLiteral("/mdata/")));

    const auto modbus = BenchFrames::kept(QStringLiteral("modbus"));
    QVERIFY(modbus);
    QCOMPARE(modbus->text, QStringLiteral("05"));
    QCOMPARE(modbus->format, FrameLines::Format::Hex);
    const auto at = BenchFrames::kept(QStringLiteral("at"));
    QVERIFY(at);
    QCOMPARE(at->text, QStringLiteral("AT\nAT+GMR"));
    QCOMPARE(at->format, FrameLines::Format::Text);
    // An empty list name has nothing kept, even though two lists are stored.
    QVERIFY(!BenchFrames::kept(QString()));
    TestFiles::waitForSaves(); // before the folder goes
}

void TestBenchFrames::unreadableFileKeepsNothingAndIsReplaced()
{
    QTemporaryDir dir;
    QVERIFY(TestData::useDataDir(dir.path()));
    QFile file(BenchFrames::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes bytes that cannot be read as the kept-frames file, so the next load treats it as
    // unreadable.
    file.write("[1, 2");
    file.close();
    // Reading such a file gives nothing rather than an error, and keep afterwards still stores
    // "01" and returns it.
    QVERIFY(!BenchFrames::kept(QStringLiteral("x")));
    BenchFrames::keep(QStringLiteral("x"), {QStringLiteral("01"), FrameLines::Format::Hex});
    const auto kept = BenchFrames::kept(QStringLiteral("x"));
    QVERIFY(kept);
    QCOMPARE(kept->text, QStringLiteral("01"));
    // The unreadable file was set aside before it was replaced.
    TestFiles::waitForSaves();
    // The listing runs only after waitForSaves, so at least one set-aside file must match the
    // pattern by then.
    QVERIFY(!QDir(dir.path() + QStringLiteral("/mdata"))
                 .entryList({QStringLiteral("benchFrames.jsn.unreadable-*")})
                 .isEmpty());
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestBenchFrames)
#include "tst_bench_frames.moc"
