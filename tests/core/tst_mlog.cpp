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
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip"); // "-" for absent
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("blanks around =, TRUE") << " udpDebugEnable = TRUE \r\n" << true << 40123
                                           << "-" << QStringList{};
    QTest::newRow("True in other case is off") << "udpDebugEnable=True" << false << 40123 << "-"
                                               << QStringList{};
    QTest::newRow("port with a letter") << "udpLogPort=4o123" << false << 40123 << "-"
                                        << QStringList{};
    QTest::newRow("empty port") << "udpLogPort=" << false << 40123 << "-" << QStringList{};
    QTest::newRow("port and ip") << "udpLogPort=5000\nudpLogIp=10.1.2.3" << false << 5000
                                 << "10.1.2.3" << QStringList{};
    QTest::newRow("port past 64 bits falls back") << "udpLogPort=99999999999999999999999"
                                                  << false << 40123 << "-" << QStringList{};
    QTest::newRow("port past 65535 falls back") << "udpLogPort=70000" << false << 40123 << "-"
                                                << QStringList{};
    QTest::newRow("tags trimmed and added up")
        << "disableTag=mdata, Exception\ndisableTag=x" << false << 40123 << "-"
        << QStringList{"mdata", "Exception", "x"};
    QTest::newRow("two commas add an empty tag") << "disableTag=a,,b" << false << 40123 << "-"
                                                 << QStringList{"a", "", "b"};
    QTest::newRow("two = signs ignore the line") << "udpDebugEnable=TRUE=1\nudpLogPort=1=2"
                                                 << false << 40123 << "-" << QStringList{};
    QTest::newRow("later line wins") << "udpDebugEnable=TRUE\nudpDebugEnable=no" << false
                                     << 40123 << "-" << QStringList{};
    QTest::newRow("unknown keys and junk") << "foo=bar\n\n=\nnoequals" << false << 40123 << "-"
                                           << QStringList{};
    QTest::newRow("keys are case-sensitive") << "UDPDEBUGENABLE=TRUE" << false << 40123 << "-"
                                             << QStringList{};
}

void TstMLog::profile()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, port);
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
    QCOMPARE(MLog::instance().udpLogPort, 4555);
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

QTEST_GUILESS_MAIN(TstMLog)
#include "tst_mlog.moc"
