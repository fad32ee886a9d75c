// Network port names: what is a network port, the well-formed names and the reason given
// for each kind of malformed one, and the forms written back and put into file names.

#include "vl_lib/com/driver/com_driver_factory.h"
#include "vl_lib/com/driver/net/com_network.h"
#include "vl_lib/com/driver/serial/com_process.h"
#include "vl_lib/com/driver/net/net_port_name.h"

#include <QTest>

class TestNetPortName : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a name, whether it is RFC 2217 rather than raw TCP, the host and port parsed
    // from it, the canonical form written back, and the part used in file names.
    void wellFormed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("telnet");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("host name") << "rfc2217://ser2net.lab:2001" << true << "ser2net.lab" << 2001
                                   << "rfc2217://ser2net.lab:2001"
                                   << "ser2net.lab_2001";
        QTest::newRow("IPv4, raw") << "tcp://192.168.1.50:4001" << false << "192.168.1.50" << 4001
                                   << "tcp://192.168.1.50:4001"
                                   << "192.168.1.50_4001";
        // The brackets are not part of the host; in the file name part the colons become '-' and
        // the port follows after '_'.
        QTest::newRow("IPv6 in brackets")
            << "rfc2217://[::1]:65535" << true << "::1" << 65535 << "rfc2217://[::1]:65535"
            << "--1_65535";
        // The canonical form lowers the scheme but keeps the host exactly as given.
        QTest::newRow("scheme in capitals")
            << "TCP://Box-3:1" << false << "Box-3" << 1 << "tcp://Box-3:1"
            << "Box-3_1";
        QTest::newRow("single label, underscore")
            << "rfc2217://term_srv:23" << true << "term_srv" << 23 << "rfc2217://term_srv:23"
            << "term_srv_23";
        // The '%' before the interface also becomes '-' in the file name part.
        QTest::newRow("IPv6 link-local with its interface")
            << "rfc2217://[fe80::1%eth0]:4001" << true << "fe80::1%eth0" << 4001
            << "rfc2217://[fe80::1%eth0]:4001" << "fe80--1-eth0_4001";
    }
    // Parsing must succeed, and the error is printed if it does not.
    void wellFormed()
    {
        QFETCH(QString, name);
        QFETCH(bool, telnet);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, canonical);
        QFETCH(QString, fileName);
        QVERIFY(NetPortName::isNetwork(name));
        QString error;
        const std::optional<NetPortName> net = NetPortName::parse(name, &error);
        QVERIFY2(net, qPrintable(error));
        QCOMPARE(net->kind == NetPortName::Kind::Rfc2217, telnet);
        QCOMPARE(net->host, host);
        QCOMPARE(int(net->port), port);
        QCOMPARE(net->toString(), canonical);
        QCOMPARE(net->fileNamePart(), fileName);
        // The canonical form must parse again, so a written-back name can be read back in.
        QVERIFY(NetPortName::parse(net->toString()));
    }

    // Each malformed name is refused with a reason that names what is wrong.
    void malformed_data()
    {
        // The reason only has to appear somewhere in the error text, so each row gives just the
        // telling part.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no port") << "rfc2217://box"
                                 << "缺少端口号";
        QTest::newRow("empty port") << "tcp://box:"
                                    << "缺少端口号";
        // Port 0 and 65536 both fall outside 1 to 65535.
        QTest::newRow("port 0") << "tcp://box:0"
                                << "超出范围";
        QTest::newRow("port 65536") << "rfc2217://box:65536"
                                    << "超出范围";
        // A port too long for any integer is reported as out of range, not as not a number.
        QTest::newRow("huge port") << "rfc2217://box:99999999999999999999"
                                   << "超出范围";
        QTest::newRow("port with sign") << "tcp://box:+80"
                                        << "不是数字";
        QTest::newRow("port with letters") << "tcp://box:80a"
                                           << "不是数字";
        QTest::newRow("no host") << "tcp://:4001"
                                 << "缺少主机名";
        QTest::newRow("bad IPv4") << "tcp://300.1.2.3:4001"
                                  << "IPv4";
        QTest::newRow("short IPv4") << "tcp://10.1.2:4001"
                                    << "IPv4";
        // Without brackets the port's colon cannot be told from the address's own colons, so
        // brackets are required.
        QTest::newRow("IPv6 without brackets") << "tcp://fe80::1:4001"
                                               << "方括号";
        QTest::newRow("unclosed bracket") << "tcp://[::1:4001"
                                          << "方括号";
        QTest::newRow("bad IPv6") << "tcp://[zz::1]:4001"
                                  << "IPv6";
        // Brackets mean IPv6, so an IPv4 address inside them is refused as a bad IPv6 address.
        QTest::newRow("IPv4 in brackets") << "tcp://[10.0.0.1]:4001"
                                          << "IPv6";
        QTest::newRow("bad host") << "tcp://-box:4001"
                                  << "主机名";
        QTest::newRow("empty label") << "tcp://a..b:4001"
                                     << "主机名";
        QTest::newRow("path") << "rfc2217://box:4001/x"
                              << "路径";
        QTest::newRow("user") << "rfc2217://me@box:4001"
                              << "用户名";
        QTest::newRow("space") << "tcp://box :4001"
                               << "空格";
        // For an unknown scheme the error shows the expected form.
        QTest::newRow("other scheme") << "udp://box:4001"
                                      << "rfc2217://主机:端口";
    }
    // A refused name gives an empty optional and fills error.
    void malformed()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!NetPortName::parse(name, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Only the two schemes make a network port, well formed or not; any other name is a
    // serial port.
    void driverKindFollowsTheName()
    {
        for (const QString &name : {QStringLiteral("rfc2217://h:1"), QStringLiteral("tcp://h"),
                                    QStringLiteral("Tcp://x:y")}) {
            QVERIFY(NetPortName::isNetwork(name));
            const auto driver = ComDriverFactory::create(name);
            QVERIFY(dynamic_cast<ComNetwork *>(driver.get()));
            // A network driver suits any other network name, but not a serial device path.
            QVERIFY(ComDriverFactory::suits(*driver, QStringLiteral("tcp://other:2")));
            QVERIFY(!ComDriverFactory::suits(*driver, QStringLiteral("/dev/ttyUSB0")));
        }
        for (const QString &name : {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("COM3"),
                                    QStringLiteral("telnet://h:1")}) {
            QVERIFY(!NetPortName::isNetwork(name));
            const auto driver = ComDriverFactory::create(name);
            QVERIFY(dynamic_cast<ComProcess *>(driver.get()));
        }
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestNetPortName)
#include "tst_net_port_name.moc"
