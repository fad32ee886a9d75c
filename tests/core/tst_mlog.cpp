#include "support/log_capture.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/mlog.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <optional>

class TstMLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void profile_data();
    void profile();
    void isInList_data();
    void isInList();
    void doInitReadsProfileFromDocuments();
    void lineIsForwardedAsOneDatagram();
    void disabledTagStaysOffTheNetwork();
    void badAddressFailsSilently();
    void ipv4_data();
    void ipv4();
    void leadingZerosAreDecimal();
    void unusableAddressOrPortSendsNothing_data();
    void unusableAddressOrPortSendsNothing();
    void profileFolderThatCannotBeMadeIsLogged();

private:
    // Fresh for each test, so that no profile setting carries over.
    std::optional<Managers> m_managers;
};

void TstMLog::init()
{
    m_managers.emplace();
}

void TstMLog::cleanup()
{
    m_managers.reset();
}

void TstMLog::profile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<quint64>("port");
    QTest::addColumn<QString>("ip"); // "-" for absent
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("blanks around =, TRUE") << " udpDebugEnable = TRUE \r\n"
                                           << true << quint64(40123) << "-" << QStringList{};
    QTest::newRow("True in other case is off")
        << "udpDebugEnable=True" << false << quint64(40123) << "-" << QStringList{};
    QTest::newRow("port with a letter")
        << "udpLogPort=4o123" << false << quint64(40123) << "-" << QStringList{};
    QTest::newRow("empty port") << "udpLogPort=" << false << quint64(40123) << "-" << QStringList{};
    QTest::newRow("port and ip") << "udpLogPort=5000\nudpLogIp=10.1.2.3" << false << quint64(5000)
                                 << "10.1.2.3" << QStringList{};
    QTest::newRow("port past 64 bits falls back")
        << "udpLogPort=99999999999999999999999" << false << quint64(40123) << "-" << QStringList{};
    QTest::newRow("port past 65535 is kept")
        << "udpLogPort=70000" << false << quint64(70000) << "-" << QStringList{};
    QTest::newRow("largest 64-bit port is kept")
        << "udpLogPort=18446744073709551615" << false << quint64(18446744073709551615ULL) << "-"
        << QStringList{};
    QTest::newRow("tags trimmed and added up")
        << "disableTag=mdata, Exception\ndisableTag=x" << false << quint64(40123) << "-"
        << QStringList{"mdata", "Exception", "x"};
    QTest::newRow("two commas add an empty tag")
        << "disableTag=a,,b" << false << quint64(40123) << "-" << QStringList{"a", "", "b"};
    QTest::newRow("two = signs ignore the line") << "udpDebugEnable=TRUE=1\nudpLogPort=1=2" << false
                                                 << quint64(40123) << "-" << QStringList{};
    QTest::newRow("later line wins") << "udpDebugEnable=TRUE\nudpDebugEnable=no" << false
                                     << quint64(40123) << "-" << QStringList{};
    QTest::newRow("unknown keys and junk")
        << "foo=bar\n\n=\nnoequals" << false << quint64(40123) << "-" << QStringList{};
    QTest::newRow("keys are case-sensitive")
        << "UDPDEBUGENABLE=TRUE" << false << quint64(40123) << "-" << QStringList{};
}

void TstMLog::profile()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(quint64, port);
    QFETCH(QString, ip);
    QFETCH(QStringList, tags);
    MLog &log = MLog::instance();
    log.applyProfile(text);
    QCOMPARE(log.udpDebugEnable, enabled);
    QCOMPARE(log.udpLogPort, port);
    QCOMPARE(log.udpLogIp.value_or("-"), ip);
    QCOMPARE(log.disableTag, tags);
}

void TstMLog::isInList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("expected");
    QTest::newRow("case-insensitive") << QStringList{"mdata", "Exception"} << "MDATA" << true;
    QTest::newRow("other case the other way") << QStringList{"mdata", "Exception"}
                                              << "exception" << true;
    QTest::newRow("absent") << QStringList{"a"} << "b" << false;
    QTest::newRow("empty tag matches only empty") << QStringList{"a", ""} << "" << true;
    QTest::newRow("empty list") << QStringList{} << "" << false;
}

void TstMLog::isInList()
{
    QFETCH(QStringList, list);
    QFETCH(QString, tag);
    QFETCH(bool, expected);
    QCOMPARE(MLog::_isInList(list, tag), expected);
}

void TstMLog::doInitReadsProfileFromDocuments()
{
    QTemporaryDir docs;
    MLog::instance().doInit(docs.path());
    QVERIFY(QFileInfo(docs.filePath("quarrydesk")).isDir()); // made when missing
    QVERIFY(!MLog::instance().udpDebugEnable);

    QFile profile(docs.filePath("quarrydesk/mlog.prof"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write("udpLogPort=4555\r\ndisableTag=a\r\n");
    profile.close();
    MLog::instance().doInit(docs.path());
    QCOMPARE(MLog::instance().udpLogPort, quint64(4555));
    QCOMPARE(MLog::instance().disableTag, QStringList{"a"});
}

void TstMLog::lineIsForwardedAsOneDatagram()
{
    QUdpSocket viewer;
    QVERIFY(viewer.bind(QHostAddress::LocalHost, 0));
    QTemporaryDir docs;
    QDir().mkpath(docs.filePath("quarrydesk"));
    QFile profile(docs.filePath("quarrydesk/mlog.prof"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write("udpDebugEnable=TRUE\nudpLogPort=" + QByteArray::number(viewer.localPort()));
    profile.close();
    MLog::instance().doInit(docs.path());
    QVERIFY(MLog::instance().udpDebugEnable);

    LogCapture console;
    MLog::e("MDATA", QString::fromUtf8("boom 中"));
    QCOMPARE(console.lines(), QStringList{QString::fromUtf8("[error]MDATA::boom 中")});
    QTRY_VERIFY(viewer.hasPendingDatagrams());
    const QNetworkDatagram datagram = viewer.receiveDatagram();
    QCOMPARE(datagram.data(), QString::fromUtf8("[error]MDATA::boom 中").toUtf8());
    QVERIFY(!MLog::instance().binding);
}

void TstMLog::disabledTagStaysOffTheNetwork()
{
    QUdpSocket viewer;
    QVERIFY(viewer.bind(QHostAddress::LocalHost, 0));
    MLog &log = MLog::instance();
    log.applyProfile("udpDebugEnable=TRUE\ndisableTag=mdata, Exception\nudpLogPort=" +
                     QString::number(viewer.localPort()));
    LogCapture console;
    MLog::e("MDATA", "one");
    MLog::e("exception", "two");
    MLog::e("other", "three");
    QCOMPARE(console.lines().size(), 3); // the console gets every line
    QTRY_VERIFY(viewer.hasPendingDatagrams());
    QCOMPARE(viewer.receiveDatagram().data(), QByteArray("[error]other::three"));
    // Nothing came after it: the next datagram is the next line forwarded.
    MLog::e("other", "four");
    QTRY_VERIFY(viewer.hasPendingDatagrams());
    QCOMPARE(viewer.receiveDatagram().data(), QByteArray("[error]other::four"));
}

void TstMLog::badAddressFailsSilently()
{
    MLog &log = MLog::instance();
    log.applyProfile("udpDebugEnable=TRUE\nudpLogIp=not-an-address");
    LogCapture console;
    MLog::e("MDATA", "lost on the network");
    QCOMPARE(console.lines(), QStringList{"[error]MDATA::lost on the network"});
}

void TstMLog::ipv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // "-" for refused
    QTest::newRow("plain") << "192.168.1.10"
                           << "192.168.1.10";
    QTest::newRow("leading zeros are decimal") << "192.168.001.010"
                                               << "192.168.1.10";
    QTest::newRow("zeros") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "255.255.255.255";
    QTest::newRow("part above 255") << "10.0.0.256"
                                    << "-";
    QTest::newRow("three parts") << "127.0.1"
                                 << "-";
    QTest::newRow("one number") << "2130706433"
                                << "-";
    QTest::newRow("short form") << "127.1"
                                << "-";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "-";
    QTest::newRow("hex part") << "0x7f.0.0.1"
                              << "-";
    QTest::newRow("empty part") << "10..0.1"
                                << "-";
    QTest::newRow("trailing dot") << "10.0.0.1."
                                  << "-";
    QTest::newRow("sign") << "+10.0.0.1"
                          << "-";
    QTest::newRow("inner blank") << "10.0. 0.1"
                                 << "-";
    QTest::newRow("long part") << "10.0.0.0001"
                               << "-";
    QTest::newRow("name") << "localhost"
                          << "-";
    QTest::newRow("IPv6") << "::1"
                          << "-";
    QTest::newRow("empty") << ""
                           << "-";
}

void TstMLog::ipv4()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    const std::optional<quint32> parsed = MLog::parseIpv4(text);
    QCOMPARE(parsed ? QHostAddress(*parsed).toString() : QStringLiteral("-"), address);
}

void TstMLog::leadingZerosAreDecimal()
{
    // 127.0.0.010 is 127.0.0.10, not 127.0.0.8 as an octal reading would have it.
    QUdpSocket viewer;
    QVERIFY(viewer.bind(QHostAddress(QStringLiteral("127.0.0.10")), 0));
    MLog::instance().applyProfile("udpDebugEnable=TRUE\nudpLogIp=127.0.0.010\nudpLogPort=" +
                                  QString::number(viewer.localPort()));
    MLog::e("MDATA", "to ten");
    QTRY_VERIFY(viewer.hasPendingDatagrams());
    QCOMPARE(viewer.receiveDatagram().data(), QByteArray("[error]MDATA::to ten"));
}

void TstMLog::unusableAddressOrPortSendsNothing_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("portAbove"); // added to the viewer's port
    QTest::newRow("short form of the viewer's address") << "127.1" << 0;
    QTest::newRow("one number for the viewer's address") << "2130706433" << 0;
    QTest::newRow("port past 65535") << "127.0.0.1" << 65536;
}

void TstMLog::unusableAddressOrPortSendsNothing()
{
    // Started with such a profile: one line says so, and no line reaches the network, not
    // even at an address or port a lenient reading would make of it. A line sent once the
    // profile is right arrives first.
    QFETCH(QString, ip);
    QFETCH(int, portAbove);
    QUdpSocket viewer;
    QVERIFY(viewer.bind(QHostAddress::LocalHost, 0));
    QTemporaryDir docs;
    QVERIFY(QDir().mkpath(docs.filePath("quarrydesk")));
    QFile profile(docs.filePath("quarrydesk/mlog.prof"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(QStringLiteral("udpDebugEnable=TRUE\nudpLogIp=%1\nudpLogPort=%2\n")
                      .arg(ip)
                      .arg(quint64(viewer.localPort()) + quint64(portAbove))
                      .toUtf8());
    profile.close();
    LogCapture console;
    MLog::instance().doInit(docs.path());
    const QStringList reported = console.withTag("MDATA");
    QCOMPARE(reported.size(), portAbove == 0 ? 1 : 0);
    if (portAbove == 0)
        QVERIFY2(reported[0].contains("udpLogIp") && reported[0].contains(ip),
                 qPrintable(reported[0]));
    MLog::e("MDATA", "lost");
    MLog::instance().udpLogIp = QStringLiteral("127.0.0.1");
    MLog::instance().udpLogPort = viewer.localPort();
    MLog::e("MDATA", "marker");
    QTRY_VERIFY(viewer.hasPendingDatagrams());
    QCOMPARE(viewer.receiveDatagram().data(), QByteArray("[error]MDATA::marker"));
}

void TstMLog::profileFolderThatCannotBeMadeIsLogged()
{
    // A file where the profile folder should be: the failure goes to the error log.
    QTemporaryDir docs;
    QFile blocker(docs.filePath("quarrydesk"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    MLog::instance().doInit(docs.path());
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(docs.filePath("quarrydesk")), qPrintable(lines[0]));
    QVERIFY(!MLog::instance().udpDebugEnable);
}

QTEST_GUILESS_MAIN(TstMLog)
#include "tst_mlog.moc"
