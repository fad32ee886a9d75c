// Checks appended on send, on virtual serial ports: what the device end receives from the send
// box and from a quick command carries the check the settings ask for (algorithm, byte order,
// range), echoed and counted with the rest; a check that cannot be made sends nothing and says
// so once for a run of such sends. And against a real Modbus master: the CRC-16/MODBUS that
// mbpoll puts on its requests, captured at the device end, is what the program appends to the
// same request without it; mbpoll's float32 writes, in both word orders, read back as the
// values written; and mbpoll accepts the reply of an auto-reply rule that appends the
// CRC-16/MODBUS, and refuses one without it or in the wrong byte order.

#include "support/mbpoll_master.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd.h"
#include "vl_lib/fields/byte_fields.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FrameCheck)

class TestCheckSends : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void cleanup();

    void sendBoxAppendsCheck_data();
    void sendBoxAppendsCheck();
    void checkAfterEncodingAndLineEnding_data();
    void checkAfterEncodingAndLineEnding();
    void quickCommandAppendsCheck();
    void checkThatCannotBeMadeSendsNothing();
    void mbpollRequestsCarryTheSameCrc_data();
    void mbpollRequestsCarryTheSameCrc();
    void mbpollFloatWritesReadBack_data();
    void mbpollFloatWritesReadBack();
    void mbpollTakesRuleReply_data();
    void mbpollTakesRuleReply();

private:
    // Everything the program writes to port i until nothing more comes for quietMs.
    QByteArray drain(int i, int quietMs = 300);

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
};

void TestCheckSends::initTestCase()
{
    QString error;
    // mbpoll sets even parity on its port: it needs the shim's view of the ports.
    QVERIFY2(VirtualPorts::shareWithPrograms(&error), qPrintable(error));
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    MConfig::instance().workPath = m_dir.path();
}

void TestCheckSends::cleanup()
{
    drain(0, 100);
    drain(1, 100);
}

QByteArray TestCheckSends::drain(int i, int quietMs)
{
    QByteArray got;
    for (;;) {
        const QByteArray more = m_ports.collectPeer(i, 1, quietMs);
        if (more.isEmpty())
            return got;
        got += more;
    }
}

void TestCheckSends::sendBoxAppendsCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("lineFeed");
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("sent");
    const auto bytes = [](const char *hex) { return QByteArray::fromHex(hex); };
    QTest::newRow("modbus read") << "01 03 00 00 00 0A" << true << false
                                 << FrameCheck{"CRC-16/MODBUS"} << bytes("01030000000ac5cd");
    QTest::newRow("xmodem, high byte first")
        << "123456789" << false << false << FrameCheck{"CRC-16/XMODEM", true}
        << QByteArray("123456789") + bytes("31c3");
    QTest::newRow("crc-32 low byte first") << "123456789" << false << false << FrameCheck{"CRC-32"}
                                           << QByteArray("123456789") + bytes("2639f4cb");
    // STX 'A' 'B' ETX: the XOR covers 'A' 'B'; it goes after the ETX.
    QTest::newRow("range") << "02 41 42 03" << true << false << FrameCheck{"XOR8", false, 1, 1}
                           << bytes("0241420303");
    // The line feed is part of the frame: the check comes after it, and covers it unless the
    // range leaves it out.
    QTest::newRow("after the line feed")
        << "AT" << false << true << FrameCheck{"SUM8"} << QByteArray("AT\n") + bytes("9f");
    QTest::newRow("line feed left out") << "AT" << false << true << FrameCheck{"SUM8", false, 0, 1}
                                        << QByteArray("AT\n") + bytes("95");
    QTest::newRow("no check") << "AT" << false << true << FrameCheck{} << QByteArray("AT\n");
}

void TestCheckSends::checkAfterEncodingAndLineEnding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("eol");
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<QByteArray>("sent");
    const auto bytes = [](const char *hex) { return QByteArray::fromHex(hex); };
    // The check covers the encoded text and the line ending, and comes last.
    QTest::newRow("utf-8, CR LF") << QStringLiteral("\u00b0C") << int(TextEncoding::Utf8)
                                  << int(LineEnding::CrLf) << FrameCheck{"SUM8"}
                                  << bytes("c2b0430d0acc");
    QTest::newRow("gb18030, CR LF")
        << QStringLiteral("\u4e2d") << int(TextEncoding::Gb18030) << int(LineEnding::CrLf)
        << FrameCheck{"XOR8"} << bytes("d6d00d0a01");
    // The line ending left out of the range: the check covers the text alone.
    QTest::newRow("utf-8, CR, left out")
        << QStringLiteral("\u00b0C") << int(TextEncoding::Utf8) << int(LineEnding::Cr)
        << FrameCheck{"SUM8", false, 0, 1} << bytes("c2b0430db5");
}

void TestCheckSends::checkAfterEncodingAndLineEnding()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(int, eol);
    QFETCH(FrameCheck, check);
    QFETCH(QByteArray, sent);
    Com com(VirtualPorts::portName(0), ComOptions{.sendReturn = true});
    com.options.encoding = TextEncoding::Kind(encoding);
    com.options.eol = LineEnding::Kind(eol);
    com.options.sendCheck = check;
    QVERIFY(com.doConnect());
    QCOMPARE(com.doSend(text), int(sent.size()));
    QCOMPARE(m_ports.collectPeer(0, int(sent.size())), sent);
    // A quick command with the same options builds the same bytes.
    QCOMPARE(com.doSendText(text, false, true, check), int(sent.size()));
    QCOMPARE(m_ports.collectPeer(0, int(sent.size())), sent);
    QTRY_COMPARE(com.comState.sendCount, 2 * sent.size());
    com.doDisconnect();
}

void TestCheckSends::sendBoxAppendsCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(bool, lineFeed);
    QFETCH(FrameCheck, check);
    QFETCH(QByteArray, sent);
    Com com(VirtualPorts::portName(0),
            ComOptions{.sendHex = hex, .sendReturn = lineFeed, .recvHex = true, .showSend = true});
    com.options.sendCheck = check;
    QVERIFY(com.doConnect());
    QCOMPARE(com.doSend(text), int(sent.size()));
    QCOMPARE(m_ports.collectPeer(0, int(sent.size())), sent);
    // Echoed and counted with the rest.
    QTRY_COMPARE(com.comState.sendCount, sent.size());
    QTRY_COMPARE(com.recvText(),
                 QStringLiteral("[SEND:]") + QString::fromLatin1(sent.toHex(' ')) + u'\n');
    com.doDisconnect();
}

void TestCheckSends::quickCommandAppendsCheck()
{
    // The command's own check, not the send box's.
    Com com(VirtualPorts::portName(1), ComOptions{.showSend = true});
    com.options.sendCheck = FrameCheck{QStringLiteral("CRC-32")};
    QVERIFY(com.doConnect());
    QuickCmd cmd(true, QStringLiteral("read"), QStringLiteral("11 03 00 6B 00 03"), true, false,
                 FrameCheck{QStringLiteral("CRC-16/MODBUS")});
    const QByteArray sent = QByteArray::fromHex("1103006b00037687");
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(com.doSendText(cmd.sendStr, cmd.isHex, cmd.addReturn, cmd.check), 8);
        QCOMPARE(m_ports.collectPeer(1, 8), sent);
    }
    QTRY_COMPARE(com.comState.sendCount, 16);
    com.doDisconnect();
}

void TestCheckSends::checkThatCannotBeMadeSendsNothing()
{
    Com com(VirtualPorts::portName(0), ComOptions{.sendHex = true, .showSend = true});
    com.options.sendCheck = FrameCheck{QStringLiteral("SUM8"), false, 4};
    QVERIFY(com.doConnect());
    QCOMPARE(com.doSend(QStringLiteral("01 02")), -1);
    QCOMPARE(com.doSend(QStringLiteral("01 02 03")), -1);
    // The port's work has taken both sends.
    com.settle();
    // One note for the run, nothing written or counted.
    QCOMPARE(com.recvText(), QStringLiteral("*** 未发送: 校验范围 (从字节 4 起, 末尾除去 0 字节) "
                                            "不含这 2 字节中的任何字节 ***\n"));
    QVERIFY(drain(0, 200).isEmpty());
    QCOMPARE(com.comState.sendCount, 0);
    // A send that can have its check ends the run: the next failure is noted again.
    QCOMPARE(com.doSend(QStringLiteral("01 02 03 04 05")), 6);
    QCOMPARE(m_ports.collectPeer(0, 6), QByteArray::fromHex("010203040505"));
    com.options.sendCheck.algorithm = QStringLiteral("CRC-99");
    QCOMPARE(com.doSend(QStringLiteral("01 02 03 04 05")), -1);
    com.settle();
    QVERIFY2(com.recvText().endsWith(QStringLiteral("*** 未发送: 未知的校验算法 \"CRC-99\" ***\n")),
             qPrintable(com.recvText()));
    QTRY_COMPARE(com.comState.sendCount, 6);
    com.doDisconnect();
}

void TestCheckSends::mbpollRequestsCarryTheSameCrc_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("function");
    QTest::newRow("read holding registers")
        << QStringList{"-a", "17", "-t", "4", "-r", "108", "-c", "3"} << QStringList{} << 3;
    QTest::newRow("read input registers")
        << QStringList{"-a", "247", "-t", "3", "-c", "10"} << QStringList{} << 4;
    QTest::newRow("read coils") << QStringList{"-a", "1", "-t", "0", "-r", "20", "-c", "37"}
                                << QStringList{} << 1;
    QTest::newRow("write register")
        << QStringList{"-a", "5", "-t", "4", "-r", "10"} << QStringList{"1234"} << 6;
    QTest::newRow("write registers")
        << QStringList{"-a", "9", "-t", "4", "-r", "2"} << QStringList{"7", "65535", "300"} << 16;
}

void TestCheckSends::mbpollRequestsCarryTheSameCrc()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, values);
    QString error;
    const QByteArray request = MbpollMaster::request(m_ports, 1, options, values, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTEST(int(request[1]), "function");

    // The same request without its CRC, sent from the send box with CRC-16/MODBUS appended.
    Com com(VirtualPorts::portName(0), ComOptions{.sendHex = true});
    com.options.sendCheck = FrameCheck{QStringLiteral("CRC-16/MODBUS")};
    QVERIFY(com.doConnect());
    const QString typed = QString::fromLatin1(request.chopped(2).toHex(' ')).toUpper();
    QCOMPARE(com.doSend(typed), int(request.size()));
    QCOMPARE(m_ports.collectPeer(0, int(request.size())), request);
    com.doDisconnect();
}

void TestCheckSends::mbpollFloatWritesReadBack_data()
{
    QTest::addColumn<bool>("bigEndianWords");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("order"); // ByteFields::Order the registers' bytes read in
    // mbpoll's default puts the low word first (CDAB); -B the high word first (ABCD).
    QTest::newRow("low word first")
        << false << "3.14" << int(ByteFields::Order::HighFirstWordsSwapped);
    QTest::newRow("high word first") << true << "3.14" << int(ByteFields::Order::HighFirst);
    QTest::newRow("negative, low word first")
        << false << "-1234.5" << int(ByteFields::Order::HighFirstWordsSwapped);
    QTest::newRow("small, high word first") << true << "1e-05" << int(ByteFields::Order::HighFirst);
}

void TestCheckSends::mbpollFloatWritesReadBack()
{
    QFETCH(bool, bigEndianWords);
    QFETCH(QString, value);
    QFETCH(int, order);
    QStringList options{"-a", "1", "-t", "4:float", "-r", "1"};
    if (bigEndianWords)
        options << "-B";
    // "--" lets a negative value through.
    QString error;
    const QByteArray request =
        MbpollMaster::request(m_ports, 1, options, QStringList{"--", value}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Write multiple registers: two registers, four bytes, then the CRC.
    QCOMPARE(request.size(), 13);
    QCOMPARE(int(request[1]), 16);
    QCOMPARE(int(request[6]), 4);
    QVERIFY(FrameCheck{QStringLiteral("CRC-16/MODBUS")}.verify(request) ==
            FrameCheck::Verdict::Match);
    const ByteFields fields(request.mid(7, 4));
    QCOMPARE(fields.text(ByteFields::Type::Float32, ByteFields::Order(order)), value);
}

void TestCheckSends::mbpollTakesRuleReply_data()
{
    QTest::addColumn<FrameCheck>("check");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("CRC-16/MODBUS") << FrameCheck{"CRC-16/MODBUS"} << true;
    QTest::newRow("no check") << FrameCheck{} << false;
    QTest::newRow("high byte first") << FrameCheck{"CRC-16/MODBUS", true} << false;
}

void TestCheckSends::mbpollTakesRuleReply()
{
    QFETCH(FrameCheck, check);
    QFETCH(bool, accepted);
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    QVERIFY2(!mbpoll.isEmpty(), "mbpoll is not installed (scripts/setup.sh)");
    // The device: a rule answering a read of holding register 1 of slave 1 with 0x1234.
    auto rule =
        std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                                                      .recvMatch = QStringLiteral("01 03"),
                                                      .recvMatchHex = true,
                                                      .sendStr = QStringLiteral("01 03 02 12 34"),
                                                      .sendHex = true});
    rule->setCheck(check);
    Com com(VirtualPorts::portName(1), ComOptions{});
    com.autoReplyList = std::make_shared<AutoReplyList>(QStringLiteral("slave"), QList{rule});
    com.options.autoReplyEnable = true;
    QVERIFY(com.doConnect());

    // mbpoll on port 0; the test carries the bytes between the two ports' device ends.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), VirtualPorts::shimPath());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(mbpoll, QStringList{"-m", "rtu", "-1", "-o", "1", "-a", "1", "-t", "4", "-r", "1",
                                      "-c", "1", VirtualPorts::portName(0)});
    QVERIFY(process.waitForStarted(5000));
    QDeadlineTimer deadline(10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        const QByteArray request = m_ports.readPeer(0, 1, 10);
        if (!request.isEmpty())
            QVERIFY(m_ports.writePeer(1, request));
        const QByteArray reply = m_ports.readPeer(1, 1, 10);
        if (!reply.isEmpty())
            QVERIFY(m_ports.writePeer(0, reply));
        process.waitForFinished(0);
    }
    QCOMPARE(process.state(), QProcess::NotRunning);
    const QString output = QString::fromLocal8Bit(process.readAll());
    // mbpoll prints the register's value only from a reply it accepts.
    QCOMPARE(output.contains(QRegularExpression(QStringLiteral(R"(\[1\]:\s+4660)"))), accepted);
    QVERIFY2((process.exitCode() == 0) == accepted, qPrintable(output));
    // The rule answered the request either way.
    QTRY_VERIFY(com.comState.sendCount >= 5);
    com.doDisconnect();
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestCheckSends)
#include "tst_check_sends.moc"
