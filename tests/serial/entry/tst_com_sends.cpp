// Sends under load on virtual serial ports: a file goes out in pieces through the writer
// queue (echoed piece by piece, counted exactly, leaving the queue open to other sends, never
// piled up by the repeat timer, ended by a disconnect), and a send refused because the send
// queue is full is logged once per run of refusals without stopping the sends after it.

#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/test_files.h"
#include "support/test_timers.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/driver/serial/port_writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes that show where they sit in the file, without the letters the tests send beside.
QByteArray pattern(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(0x80 | ((i * 7 + i / 251) & 0x7f));
    return bytes;
}

} // namespace

class TestComSends : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void cleanup();

    void fileGoesOutInPieces();
    void fileSendLeavesRoomForOtherSends();
    void repeatDoesNotPileUpFileSends();
    void disconnectEndsFileSend();
    void fullQueueIsReportedOnceAndSendsGoOn();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    // Everything the program writes to port i until nothing more comes for quietMs.
    QByteArray drain(int i, int quietMs = 500);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
};

void TestComSends::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    MConfig::instance().workPath = m_dir.path();
}

void TestComSends::cleanup()
{
    drain(0, 100);
    drain(1, 100);
}

QString TestComSends::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    return TestFiles::write(path, content) ? path : QString();
}

QByteArray TestComSends::drain(int i, int quietMs)
{
    QByteArray got;
    for (;;) {
        const QByteArray more = m_ports.collectPeer(i, 1, quietMs);
        if (more.isEmpty())
            return got;
        got += more;
    }
}

void TestComSends::fileGoesOutInPieces()
{
    const QByteArray content = pattern((1 << 20) + 123);
    const QString path = writeFile("piece.bin", content);
    Com com(VirtualPorts::portName(0),
            ComOptions{.sendFile = true,
                       .sendFileName = path,
                       .recvHex = true,
                       .showSend = true,
                       .recvSave = true,
                       .recvFileName = m_dir.filePath("S_%S.log")});
    QVERIFY(com.doConnect());
    BusRecorder bus;
    com.doSendFile();
    QCOMPARE(m_ports.collectPeer(0, int(content.size()), 10000), content);
    QTRY_COMPARE(com.comState.sendCount, content.size());
    QVERIFY(BusRecorder::waitForDelivery());
    com.doDisconnect();

    // One echo line per piece, all of them in the receive file, together the whole file.
    const QStringList lines =
        QString::fromUtf8(TestFiles::read(*com.recvFilePath())).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 4, qPrintable(QString::number(lines.size())));
    QByteArray echoed;
    for (const QString &line : lines) {
        QVERIFY(line.startsWith(QStringLiteral("[SEND:]")));
        const QByteArray piece = QByteArray::fromHex(line.mid(7).toLatin1());
        QVERIFY(piece.size() <= 256 * 1024);
        echoed += piece;
    }
    QCOMPARE(echoed, content);
    QVERIFY(bus.count(MEventType::show_recv) >= 1);
    // The view keeps the end of the echo.
    QCOMPARE(com.recvText().size(), Com::kMaxRecvText);
    QVERIFY(com.recvText().endsWith(lines.last() + u'\n'));
}

void TestComSends::fileSendLeavesRoomForOtherSends()
{
    // A file larger than the whole send queue, and nobody reading yet.
    const QByteArray content = pattern(PortWriter::kMaxQueued + (4 << 20));
    const QString path = writeFile("big.bin", content);
    LogCapture log;
    Com com(VirtualPorts::portName(1), ComOptions{.sendFile = true, .sendFileName = path});
    QVERIFY(com.doConnect());
    com.doSendFile();
    QTRY_VERIFY(m_ports.unreadAtPeer(1) > 0);
    // The queue holds a few pieces of the file, not the file: a typed line still goes out.
    QVERIFY_THROWS_NO_EXCEPTION(com.doSend(QStringLiteral("typed")));
    const QByteArray got = m_ports.collectPeer(1, int(content.size()) + 5, 30000);
    QCOMPARE(got.size(), content.size() + 5);
    // It goes out between pieces of the file, not behind all of it.
    const qsizetype at = got.indexOf("typed");
    QVERIFY2(at >= 0 && at < content.size() / 2, qPrintable(QString::number(at)));
    QCOMPARE(got.left(at) + got.mid(at + 5), content);
    QTRY_COMPARE(com.comState.sendCount, content.size() + 5);
    QVERIFY(log.lines().isEmpty());
    com.doDisconnect();
}

void TestComSends::repeatDoesNotPileUpFileSends()
{
    const QByteArray content = pattern(4 << 20);
    const QString path = writeFile("repeat.bin", content);
    Com com(VirtualPorts::portName(0), ComOptions{.sendRepeat = true,
                                                  .sendRepeatMs = 10,
                                                  .sendFile = true,
                                                  .sendFileName = path,
                                                  .sendStr = QStringLiteral("x")});
    QVERIFY(com.doConnect());
    com.startRepeatTimer();
    // Thirty ticks while the first send of the file cannot end (nobody reads).
    QVERIFY(TestTimers::waitPeriods(10, 30));
    com.stopRepeatTimer();
    const QByteArray got = drain(0);
    QCOMPARE(got.size(), content.size());
    QCOMPARE(got, content);
    QTRY_COMPARE(com.comState.sendCount, content.size());
    com.doDisconnect();
}

void TestComSends::disconnectEndsFileSend()
{
    const QByteArray content = pattern(8 << 20);
    const QString path = writeFile("cut.bin", content);
    Com com(VirtualPorts::portName(0),
            ComOptions{.sendFile = true, .sendFileName = path, .showSend = true});
    QVERIFY(com.doConnect());
    com.doSendFile();
    const QByteArray first = m_ports.collectPeer(0, 100000, 5000);
    QVERIFY(first.size() >= 100000);
    com.doDisconnect();
    QVERIFY(BusRecorder::waitForDelivery());
    const qint64 sent = com.comState.sendCount;
    const QString shown = com.recvText();
    QVERIFY(sent < content.size());
    // Nothing more is read, sent, echoed or counted after the disconnect; what the port had
    // taken is what was counted.
    QVERIFY(TestTimers::waitPeriods(20, 5));
    QVERIFY(BusRecorder::waitForDelivery());
    QCOMPARE(com.comState.sendCount, sent);
    QCOMPARE(com.recvText(), shown);
    QCOMPARE(first.size() + drain(0, 200).size(), sent);
    QVERIFY(com.doConnect());
    QVERIFY(TestTimers::waitPeriods(20, 5));
    QVERIFY(drain(0, 200).isEmpty());
    QCOMPARE(com.comState.sendCount, sent);
    com.doDisconnect();
}

void TestComSends::fullQueueIsReportedOnceAndSendsGoOn()
{
    auto list = std::make_shared<AutoReplyList>(QStringLiteral("two answers"));
    list->autoReply.append(std::make_shared<AutoReply>(AutoReply::Fields{
        .matchType = AutoReply::MatchType::Any, .sendStr = QString(100, u'r')}));
    list->autoReply.append(std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = AutoReply::MatchType::Any, .sendStr = "ok"}));
    LogCapture log;
    Com com(VirtualPorts::portName(1), ComOptions{.sendRepeatMs = 10,
                                                  .sendStr = QString(100, u's')});
    com.autoReplyList = list;
    com.options.autoReplyEnable = true;
    QVERIFY(com.doConnect());
    // Nobody reads: one write under way, the queue behind it full but for 50 bytes.
    const QByteArray head(1 << 20, 'a');
    const QByteArray filler(PortWriter::kMaxQueued - head.size() - 50, 'a');
    const auto fill = [&] {
        com.doSendBytes(head);
        QTRY_VERIFY(m_ports.unreadAtPeer(1) > 0);
        com.doSendBytes(filler);
    };
    fill();

    // A typed line that does not fit: reported, not thrown out of the send.
    int built = 0;
    QVERIFY_THROWS_NO_EXCEPTION(built = com.doSend(QString(60, u't')));
    QCOMPARE(built, 60);
    com.settle();
    QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("full")), qPrintable(lines[0]));
    // The repeat timer keeps meeting the full queue: still one line.
    com.options.sendRepeat = true;
    com.startRepeatTimer();
    QVERIFY(TestTimers::waitPeriods(10, 20));
    com.stopRepeatTimer();
    // A frame whose first reply does not fit: the second one still goes.
    com.didRecved("?");
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);

    const qsizetype total = head.size() + filler.size() + 2;
    QByteArray got = m_ports.collectPeer(1, int(total), 30000);
    QCOMPARE(got.size(), total);
    QVERIFY(got.endsWith("aaok"));
    QTRY_COMPARE(com.comState.sendCount, total);
    QVERIFY(drain(1, 200).isEmpty());

    // A send that went through ends the run: the next refusal is reported again.
    fill();
    com.doSend(QString(60, u't'));
    com.doSend(QString(60, u't'));
    com.settle();
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 2);
    com.doDisconnect();
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestComSends)
#include "tst_com_sends.moc"
