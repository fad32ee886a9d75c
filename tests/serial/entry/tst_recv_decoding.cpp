// Received text decoded on the port's thread, through a virtual port: a character split
// between two frames (UTF-8, GB18030) shown once and whole, invalid bytes kept as their hex,
// ANSI colours carried to the display text as styles, a progress line rewritten in place,
// the receive file with the escape sequences as they came (or without them with "ansistrip"),
// and settings changed on an open port reaching the decoder.

#include "support/frame_tap.h"
#include "support/test_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/recv_text.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TextEncoding::Kind)

class TestRecvDecoding : public QObject {
    Q_OBJECT

    Managers m_managers;

private slots:
    void initTestCase();

    void splitCharacterShownWhole_data();
    void splitCharacterShownWhole();
    void coloursReachTheDisplayText();
    void progressLineRewritten();
    void receiveFileKeepsOrStripsEscapes_data();
    void receiveFileKeepsOrStripsEscapes();
    void settingsReachTheDecoder();

private:
    // Writes each part at the device end as a frame of its own: the next part goes once the
    // entry has handled the one before.
    bool sendFrames(Com &com, const QList<QByteArray> &parts);
    ComOptions options(TextEncoding::Kind encoding, bool ansi) const;

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
};

void TestRecvDecoding::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    MConfig::instance().workPath = m_dir.path();
}

ComOptions TestRecvDecoding::options(TextEncoding::Kind encoding, bool ansi) const
{
    ComOptions o;
    o.gapTime = 20;
    o.encoding = encoding;
    o.ansi = ansi;
    return o;
}

bool TestRecvDecoding::sendFrames(Com &com, const QList<QByteArray> &parts)
{
    FrameTap tap(com);
    qsizetype total = 0;
    for (const QByteArray &part : parts) {
        if (!m_ports.writePeer(0, part))
            return false;
        total += part.size();
        if (!QTest::qWaitFor([&] { return tap.size() == total; }, 5000))
            return false;
    }
    com.settle();
    return true;
}

void TestRecvDecoding::splitCharacterShownWhole_data()
{
    QTest::addColumn<TextEncoding::Kind>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    const QString text = QStringLiteral("温度 23℃ 😀");
    QTest::newRow("utf-8") << TextEncoding::Utf8 << text.toUtf8() << text;
    // The bytes Python's gb18030 codec gives: two for each Chinese character and for "℃",
    // four for the emoji.
    QTest::newRow("gb18030") << TextEncoding::Gb18030
                             << QByteArray::fromHex("cec2b6c8203233a1e6209439fc36") << text;
    // An invalid byte shows as its hex, and the text after it is whole.
    QTest::newRow("utf-8 invalid")
        << TextEncoding::Utf8 << QByteArray("a\xff\xe6\xb8\xa9z") << QStringLiteral("a<FF>温z");
}

void TestRecvDecoding::splitCharacterShownWhole()
{
    QFETCH(TextEncoding::Kind, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    Com com(VirtualPorts::portName(0), options(encoding, false));
    QVERIFY(com.doConnect());
    // Every cut, each into a character's middle where there is one, through one entry: the
    // decoder's state carries from frame to frame.
    QString expected;
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        QVERIFY(sendFrames(com, {bytes.first(cut), bytes.sliced(cut) + "\n"}));
        expected += shown + u'\n';
        QCOMPARE(com.recvText(), expected);
    }
    com.doDisconnect();
}

void TestRecvDecoding::coloursReachTheDisplayText()
{
    Com com(VirtualPorts::portName(0), options(TextEncoding::Utf8, true));
    QVERIFY(com.doConnect());
    // The escape sequence split between frames, a 256-colour and a truecolour run.
    QVERIFY(sendFrames(com, {"I (12) boot: \x1b[0;3", "2mready\x1b[0m \x1b[38;5;208m温\x1b[0m",
                             "\x1b[48;2;1;2;3mX\x1b[0m\n"}));
    QCOMPARE(com.recvText(), QStringLiteral("I (12) boot: ready 温X\n"));
    const QList<StyleSpan> spans = com.recvTextBuffer().spans();
    QCOMPARE(spans.size(), 3);
    QCOMPARE(spans[0].start, 13);
    QCOMPARE(spans[0].end, 18);
    QCOMPARE(spans[0].style.fg, TextStyle::indexed(2));
    QCOMPARE(spans[1].start, 19);
    QCOMPARE(spans[1].end, 20);
    QCOMPARE(spans[1].style.fg, TextStyle::indexed(208));
    QCOMPARE(spans[2].style.bg, TextStyle::rgb(1, 2, 3));
    // A reader gets them with offsets into what it takes.
    const RecvText::Delta whole = com.recvTextBuffer().takeWhole();
    QCOMPARE(whole.spans, spans);
    com.doDisconnect();
}

void TestRecvDecoding::progressLineRewritten()
{
    Com com(VirtualPorts::portName(0), options(TextEncoding::Utf8, true));
    QVERIFY(com.doConnect());
    RecvText &text = com.recvTextBuffer();
    QVERIFY(sendFrames(com, {"flash 10%"}));
    const RecvText::Delta first = text.takeWhole();
    QCOMPARE(first.text, QStringLiteral("flash 10%"));
    QVERIFY(sendFrames(com, {"\r\x1b[Kflash 60%", "\r\x1b[Kflash done\n"}));
    QCOMPARE(com.recvText(), QStringLiteral("flash done\n"));
    // A reader that held the old line takes it back and appends the new one.
    const RecvText::Delta delta = text.take(first.mark());
    QVERIFY(!delta.whole);
    QCOMPARE(delta.retract, 9);
    QCOMPARE(delta.text, QStringLiteral("flash done\n"));
    com.doDisconnect();
}

void TestRecvDecoding::receiveFileKeepsOrStripsEscapes_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("kept") << false << QByteArray("\x1b[31m温\x1b[0m\r\n<FF>ok\n");
    QTest::newRow("stripped") << true << QByteArray("温\r\n<FF>ok\n");
}

void TestRecvDecoding::receiveFileKeepsOrStripsEscapes()
{
    QFETCH(bool, strip);
    QFETCH(QByteArray, file);

    ComOptions o = options(TextEncoding::Utf8, true);
    o.ansiStrip = strip;
    o.recvSave = true;
    o.recvFileName = m_dir.filePath(strip ? "strip_%S.log" : "kept_%S.log");
    Com com(VirtualPorts::portName(0), o);
    QVERIFY(com.doConnect());
    QVERIFY(sendFrames(com, {"\x1b[31m\xe6\xb8", "\xa9\x1b[0m\r", "\n\xffok\n"}));
    QCOMPARE(com.recvText(), QStringLiteral("温\r\n<FF>ok\n"));
    const std::optional<QString> path = com.recvFilePath();
    QVERIFY(path);
    com.doDisconnect();
    QCOMPARE(TestFiles::read(*path), file);
}

void TestRecvDecoding::settingsReachTheDecoder()
{
    Com com(VirtualPorts::portName(0), options(TextEncoding::Bytes, false));
    QVERIFY(com.doConnect());
    // Bytes as they are: one character each.
    QVERIFY(sendFrames(com, {"\xe6\xb8\xa9|"}));
    QCOMPARE(com.recvText(), QString::fromLatin1("\xe6\xb8\xa9|"));
    com.options.encoding = TextEncoding::Utf8;
    com.syncSettings();
    QVERIFY(sendFrames(com, {"\xe6\xb8", "\xa9|"}));
    QCOMPARE(com.recvText(), QString::fromLatin1("\xe6\xb8\xa9|") + QStringLiteral("温|"));
    // Back to bytes: what the decoder held back comes out first.
    QVERIFY(sendFrames(com, {"\xe6"}));
    com.options.encoding = TextEncoding::Bytes;
    com.syncSettings();
    com.settle();
    QVERIFY(sendFrames(com, {"\xe6"}));
    QCOMPARE(com.recvText(), QString::fromLatin1("\xe6\xb8\xa9|") + QStringLiteral("温|<E6>") +
                                 QString::fromLatin1("\xe6"));
    com.doDisconnect();
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestRecvDecoding)
#include "tst_recv_decoding.moc"
