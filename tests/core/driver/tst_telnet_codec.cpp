// The telnet and RFC 2217 client side without a socket, on recorded byte sequences: the
// negotiation with ser2net, refusals, IAC escaping both ways, the CR NUL rule without
// binary data, subnegotiations in pieces, too long or cut short, notifications, the line
// commands, and the bounds a hostile server runs into.

#include "vl_lib/com/driver/net/telnet_codec.h"

#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Everything the server's bytes give when they come in pieces of `piece` bytes.
TelnetCodec::Received feed(TelnetCodec &codec, const QByteArray &bytes, int piece)
{
    TelnetCodec::Received all;
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        const TelnetCodec::Received r = codec.receive(bytes.mid(i, piece));
        all.data += r.data;
        all.reply += r.reply;
    }
    return all;
}

// What ser2net 4.3.11 sends first on a "telnet(rfc2217)" port, and right after the client's
// requests: its own requests, then the modem state (CD, DSR, CTS, with their change bits).
const char kSer2netOpening[] = "fffb03fffd03fffb01fffe01fffd00fffb00fffd2c";
const char kSer2netModem[] = "fffd03fffa2c6bbbfff0";

} // namespace

class TestTelnetCodec : public QObject {
    Q_OBJECT

private slots:
    void startAsksForBinarySgaAndComPort()
    {
        TelnetCodec codec;
        QCOMPARE(codec.start(), hex("fffb00fffd00fffb03fffd03fffb2c"));
        QCOMPARE(codec.comPort(), TelnetCodec::ComPortState::Pending);
        QVERIFY(!codec.binaryToServer());
        QVERIFY(!codec.binaryFromServer());
    }

    // The recorded opening, whole or in pieces down to single bytes: ECHO is refused and
    // nothing else is answered (every other request matches ours), binary both ways and
    // the com port option are agreed, and the modem state is read.
    void ser2netNegotiation_data()
    {
        QTest::addColumn<int>("piece");
        for (const int piece : {1, 2, 3, 5, 64})
            QTest::addRow("pieces of %d", piece) << piece;
    }
    void ser2netNegotiation()
    {
        QFETCH(int, piece);
        TelnetCodec codec;
        codec.start();
        const TelnetCodec::Received r =
            feed(codec, hex(kSer2netOpening) + hex(kSer2netModem) + "data", piece);
        QCOMPARE(r.reply, hex("fffe01"));
        QCOMPARE(r.data, QByteArray("data"));
        QCOMPARE(codec.comPort(), TelnetCodec::ComPortState::Agreed);
        QVERIFY(codec.binaryToServer());
        QVERIFY(codec.binaryFromServer());
        const auto modem = codec.modemInputs();
        QVERIFY(modem);
        QCOMPARE(*modem, (ComDriver::ModemInputs{.cts = true, .dsr = true, .dcd = true}));
    }

    // Requests of the server the client did not make: each answered by the rules (yes to
    // what it wants, no to the rest), and a request to stay as it is answered not at all.
    void serverRequests_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("DO terminal type: WONT") << hex("fffd18") << hex("fffc18");
        QTest::newRow("WILL echo: DONT") << hex("fffb01") << hex("fffe01");
        QTest::newRow("DONT what is off: nothing") << hex("fffe05") << QByteArray();
        QTest::newRow("WONT what is off: nothing") << hex("fffc05") << QByteArray();
        QTest::newRow("DO binary unasked: WILL") << hex("fffd00") << hex("fffb00");
        QTest::newRow("WILL sga unasked: DO") << hex("fffb03") << hex("fffd03");
        QTest::newRow("DO twice: one WILL") << hex("fffd00fffd00") << hex("fffb00");
        QTest::newRow("DO then DONT: WILL then WONT") << hex("fffd00fffe00") << hex("fffb00fffc00");
        QTest::newRow("WILL com port from the server: DONT") << hex("fffb2c") << hex("fffe2c");
        QTest::newRow("NOP, GA, data mark, stray SE") << hex("fff1fff9fff2fff0") << QByteArray();
    }
    void serverRequests()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, reply);
        TelnetCodec codec;
        const TelnetCodec::Received r = codec.receive(server);
        QCOMPARE(r.reply, reply);
        QVERIFY(r.data.isEmpty());
    }

    void comPortRefusedOrWithdrawn()
    {
        TelnetCodec refused;
        refused.start();
        QCOMPARE(refused.receive(hex("fffe2c")).reply, QByteArray());
        QCOMPARE(refused.comPort(), TelnetCodec::ComPortState::Refused);

        TelnetCodec withdrawn;
        withdrawn.start();
        withdrawn.receive(hex("fffd2c"));
        QCOMPARE(withdrawn.comPort(), TelnetCodec::ComPortState::Agreed);
        QCOMPARE(withdrawn.receive(hex("fffe2c")).reply, hex("fffc2c"));
        QCOMPARE(withdrawn.comPort(), TelnetCodec::ComPortState::Refused);
    }

    // 0xFF in the data is doubled on the way out and undoubled on the way in, wherever the
    // pieces split; 0x00 runs pass as they are.
    void iacEscaping_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("one") << hex("41ff42") << hex("41ffff42");
        QTest::newRow("runs of ff and 00") << hex("ffff0000ff00") << hex("ffffffff0000ffff00");
        QTest::newRow("only ff") << hex("ffffff") << hex("ffffffffffff");
        QTest::newRow("none") << QByteArray("plain\r\n") << QByteArray("plain\r\n");
    }
    void iacEscaping()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        TelnetCodec codec;
        codec.start();
        codec.receive(hex(kSer2netOpening));
        QCOMPARE(codec.encodeData(data), wire);
        QCOMPARE(codec.rawLength(data, wire.size()), data.size());
        for (const int piece : {1, 2, 3}) {
            TelnetCodec other;
            other.start();
            other.receive(hex(kSer2netOpening));
            QCOMPARE(feed(other, wire, piece).data, data);
        }
    }

    // A write that stopped part way counts the data bytes it carried in full.
    void rawLengthOfPartWrites()
    {
        TelnetCodec codec;
        codec.start();
        codec.receive(hex(kSer2netOpening));
        const QByteArray data = hex("41ff42");
        QCOMPARE(codec.rawLength(data, 0), 0);
        QCOMPARE(codec.rawLength(data, 1), 1);
        QCOMPARE(codec.rawLength(data, 2), 1); // half of the doubled ff
        QCOMPARE(codec.rawLength(data, 3), 2);
        QCOMPARE(codec.rawLength(data, 4), 3);
    }

    // Without binary data, a CR goes as CR NUL unless LF follows, and comes back as CR.
    void crNulWithoutBinary()
    {
        TelnetCodec codec;
        QCOMPARE(codec.encodeData("a\rb\r\nc\r"), QByteArray("a\r\0b\r\nc\r\0", 9));
        QCOMPARE(codec.rawLength("a\rb", 3), 2);
        QCOMPARE(feed(codec, QByteArray("a\r\0b\r\nc\r", 8) + QByteArray(1, '\0') + "d", 1).data,
                 QByteArray("a\rb\r\nc\rd"));
        QCOMPARE(codec.receive(QByteArray("x\r\0", 3)).data, QByteArray("x\r"));
    }

    // Notifications and answers of the server, and what they leave in the state.
    void comPortNotices()
    {
        TelnetCodec codec;
        codec.start();
        codec.receive(hex(kSer2netOpening));
        // Baud rate 65535: the ff bytes of the value come doubled.
        const TelnetCodec::Received r =
            codec.receive(hex("fffa2c650000ffffffff"
                              "fff0"
                              "fffa2c6607fff0fffa2c6703fff0fffa2c6802fff0"
                              "fffa2c6a1efff0fffa2c6a02fff0fffa2c6a60fff0fffa2c6b50fff0"));
        QVERIFY(r.data.isEmpty());
        QVERIFY(r.reply.isEmpty());
        QCOMPARE(codec.confirmed().baudrate, 65535u);
        QCOMPARE(codec.confirmed().datasize, quint8(7));
        QCOMPARE(codec.confirmed().parity, quint8(3));
        QCOMPARE(codec.confirmed().stopsize, quint8(2));
        QCOMPARE(codec.lineErrors(),
                 (ComDriver::LineErrorCounts{.frame = 1, .parity = 1, .overrun = 2, .brk = 1}));
        QCOMPARE(*codec.modemInputs(), (ComDriver::ModemInputs{.cts = true, .ri = true}));
    }

    // An empty signature asks for the client's: answered once.
    void signatureAnsweredOnce()
    {
        TelnetCodec codec;
        codec.start();
        codec.receive(hex(kSer2netOpening));
        const QByteArray ask = hex("fffa2c64fff0");
        QCOMPARE(codec.receive(ask).reply,
                 TelnetCodec::comCommand(TelnetCodec::Signature, "Varnaline"));
        QCOMPARE(codec.receive(ask + ask).reply, QByteArray());
        // The server's own signature is only read.
        QCOMPARE(codec.receive(hex("fffa2c64") + "ser2net" + hex("fff0")).reply, QByteArray());
    }

    void lineCommands()
    {
        const LineSettings line{.baudrate = 9600, .databits = 7, .stopbits = 2, .parity = "Even"};
        QCOMPARE(TelnetCodec::lineCommands(line), hex("fffa2c01"
                                                      "00002580"
                                                      "fff0"
                                                      "fffa2c0207fff0"
                                                      "fffa2c0303fff0"
                                                      "fffa2c0402fff0"
                                                      "fffa2c0501fff0fffa2c050efff0"
                                                      "fffa2c0508fff0"
                                                      "fffa2c050bfff0"));
        // IAC inside a value is doubled; an unknown parity is left alone; flow control
        // leaves the line it drives alone (RTS with RTS/CTS, DTR with DTR/DSR).
        const LineSettings odd{.baudrate = 255,
                               .databits = 8,
                               .stopbits = 1,
                               .parity = "Whatever",
                               .flow = FlowControl::RtsCts,
                               .dtr = false};
        QCOMPARE(TelnetCodec::lineCommands(odd), hex("fffa2c01000000ffff"
                                                     "fff0"
                                                     "fffa2c0208fff0"
                                                     "fffa2c0401fff0"
                                                     "fffa2c0503fff0fffa2c0510fff0"
                                                     "fffa2c0509fff0"));
        const LineSettings dtrDsr{.parity = "Mark", .flow = FlowControl::DtrDsr};
        QVERIFY(TelnetCodec::lineCommands(dtrDsr).contains(hex("fffa2c0304fff0")));
        QVERIFY(TelnetCodec::lineCommands(dtrDsr).endsWith(
            hex("fffa2c0513fff0fffa2c0512fff0fffa2c050bfff0")));
        QVERIFY(TelnetCodec::openingCommands(line).startsWith(hex("fffa2c0a1efff0fffa2c0bffff"
                                                                  "fff0")));
    }

    // Too long a subnegotiation is dropped whole and what follows is read again; one cut
    // short by another command is dropped and the command is read.
    void subnegotiationBounds()
    {
        TelnetCodec codec;
        codec.start();
        codec.receive(hex(kSer2netOpening));
        QByteArray longOne = hex("fffa2c6b");
        longOne += QByteArray(TelnetCodec::kMaxSubnegotiation * 100, '\x10');
        longOne += hex("fff0") + "after";
        QCOMPARE(feed(codec, longOne, 7).data, QByteArray("after"));
        QVERIFY(!codec.modemInputs());

        const TelnetCodec::Received cut = codec.receive(hex("fffa2c6b10fffb63") + "x");
        QCOMPARE(cut.reply, hex("fffe63"));
        QCOMPARE(cut.data, QByteArray("x"));
        QVERIFY(!codec.modemInputs());
        // A notification for another option is ignored.
        QVERIFY(codec.receive(hex("fffa186b10fff0")).data.isEmpty());
        QVERIFY(!codec.modemInputs());
    }

    // A server that keeps asking, or keeps flipping an option, is answered a bounded
    // number of times and then ignored; the data around it still comes through.
    void endlessNegotiationIsBounded_data()
    {
        QTest::addColumn<QByteArray>("round");
        QTest::newRow("WILL of an unwanted option") << hex("fffb63");
        QTest::newRow("DO of an unwanted option") << hex("fffd63");
        QTest::newRow("binary on and off") << hex("fffd00fffe00");
        QTest::newRow("every option in turn") << [] {
            QByteArray all;
            for (int option = 0; option < 256; ++option)
                all += hex("fffd") + QByteArray(1, char(option)) + hex("fffe") +
                       QByteArray(1, char(option));
            return all;
        }();
    }
    void endlessNegotiationIsBounded()
    {
        QFETCH(QByteArray, round);
        TelnetCodec codec;
        qsizetype replied = 0;
        for (int i = 0; i < 2000; ++i) {
            const TelnetCodec::Received r = codec.receive(round + "d");
            replied += r.reply.size();
            QCOMPARE(r.data, QByteArray("d"));
        }
        QVERIFY2(replied <= 256 * TelnetCodec::kMaxOptionAnswers * 3,
                 qPrintable(QString::number(replied)));
    }
};

QTEST_GUILESS_MAIN(TestTelnetCodec)
#include "tst_telnet_codec.moc"
