#include "support/log_capture.h"
#include "support/test_files.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstMConfig : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void strConvert_data();
    void strConvert();
    void doPathReady();
    void doInitReadsAndDefaults_data();
    void doInitReadsAndDefaults();
    void doInitCreatesMissingDataDir();
    void unreadableConfigIsSetAside_data();
    void unreadableConfigIsSetAside();
    void doSaveWritesCompactInOrder();
    void dataPathBeforeInit();
    void languageKey_data();
    void languageKey();
    void languageChosenIsWrittenLast();
};

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    TestFiles::waitForSaves();
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    TestFiles::waitForSaves();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TstMConfig::strConvert_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    const QDateTime march(QDate(2024, 3, 5), QTime(9, 5, 7));
    const QDateTime jan(QDate(812, 1, 9), QTime(23, 59, 0));
    QTest::newRow("worked example") << "D:/log/S_%S_%Y%M%D_%h%m%s.log" << "COM3" << march
                                    << "D:/log/S_COM3_20240305_090507.log";
    QTest::newRow("no placeholders") << "plain.log" << "COM3" << march << "plain.log";
    QTest::newRow("port twice, second not port") << "%S-%S-%s" << "COM1" << march
                                                 << "COM1-COM1-07";
    QTest::newRow("port name holding %M gets the month") << "x_%S" << "A%MB" << march
                                                         << "x_A03B";
    QTest::newRow("january and a short year") << "%Y/%M/%D %h:%m" << "p" << jan
                                              << "812/01/09 23:59";
    QTest::newRow("other sequences untouched") << "%x%%S\\a" << "C" << march << "%x%C\\a";
    QTest::newRow("device path keeps only its name") << "/t/S_%S.log" << "/dev/ttyUSB0"
                                                     << march << "/t/S_ttyUSB0.log";
    QTest::newRow("case matters") << "%y%d%H" << "C" << march << "%y%d%H";
    QTest::newRow("network port gives host and port")
        << "/t/S_%S.log" << "rfc2217://lab-7.example:4001" << march
        << "/t/S_lab-7.example_4001.log";
    QTest::newRow("IPv6 network port without colons")
        << "/t/S_%S.log" << "tcp://[fe80::1%eth0]:20108" << march << "/t/S_fe80--1-eth0_20108.log";
}

void TstMConfig::strConvert()
{
    QFETCH(QString, pattern);
    QFETCH(QString, port);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(MConfig::STRConvert(pattern, port, now), expected);
}

void TstMConfig::doPathReady()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();

    // A bare file name has no directory part: false, and the file is left alone.
    QDir::setCurrent(root);
    writeFile(root + "/log.txt", "keep");
    QVERIFY(!MConfig::doPathReady("log.txt"));
    QCOMPARE(readFile(root + "/log.txt"), QByteArray("keep"));

    // Missing directories below an existing one are made; back-slashes work too.
    QDir().mkpath(root + "/data");
    const QString windowsStyle = QString(root).replace('/', '\\') + "\\data\\new\\a.log";
    QVERIFY(MConfig::doPathReady(windowsStyle));
    QVERIFY(QFileInfo(root + "/data/new/a.log").isFile());
    QCOMPARE(QFileInfo(root + "/data/new/a.log").size(), 0);

    // An existing file is emptied.
    writeFile(root + "/data/new/a.log", "old content");
    QVERIFY(MConfig::doPathReady(root + "/data/new/a.log"));
    QCOMPARE(QFileInfo(root + "/data/new/a.log").size(), 0);

    // No existing ancestor: false, nothing made.
    QVERIFY(!MConfig::doPathReady("nowhere/deeper/x.log"));
    QVERIFY(!QFileInfo::exists(root + "/nowhere"));
}

void TstMConfig::doInitReadsAndDefaults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("fileLog");    // "DEFAULT" stands for the default
    QTest::addColumn<QString>("fileJsLog");
    QTest::newRow("no file") << QByteArray() << "DEFAULT" << "DEFAULT";
    QTest::newRow("empty log, x js") << QByteArray("{\"fileLog\":\"\",\"fileJsLog\":\"x\"}")
                                     << "DEFAULT" << "x";
    QTest::newRow("null and missing") << QByteArray("{\"fileLog\":null,\"other\":1}")
                                      << "DEFAULT" << "DEFAULT";
    QTest::newRow("both set, any layout")
        << QByteArray("{\n  \"fileJsLog\": \"/j/%S\",\n  \"fileLog\": \"/r/%S\"\n}") << "/r/%S"
        << "/j/%S";
}

void TstMConfig::doInitReadsAndDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fileLog);
    QFETCH(QString, fileJsLog);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    if (!content.isEmpty())
        writeFile(tmp.filePath("mdata/config.jsn"), content);

    LogCapture log;
    MConfig config;
    config.doInit(tmp.path());
    QCOMPARE(config.workPath.value(), tmp.path());
    const QString defLog = tmp.path() + "/testLog/S_%S.log";
    const QString defJs = tmp.path() + "/testLog/jsLog_%S.log";
    QCOMPARE(config.fileLog.value(), fileLog == "DEFAULT" ? defLog : fileLog);
    QCOMPARE(config.fileJsLog.value(), fileJsLog == "DEFAULT" ? defJs : fileJsLog);
    QVERIFY(log.lines().isEmpty());
}

void TstMConfig::doInitCreatesMissingDataDir()
{
    QTemporaryDir tmp;
    MConfig config;
    config.doInit(tmp.path());
    QVERIFY(QFileInfo(tmp.filePath("mdata")).isDir());
    config.fileLog = "";
    config.doSave(); // a change made in a fresh folder is kept
    QCOMPARE(readFile(tmp.filePath("mdata/config.jsn")),
             QByteArray("{\"fileLog\":\"\",\"fileJsLog\":\"") +
                 (tmp.path() + "/testLog/jsLog_%S.log").toUtf8() + "\"}");
}

void TstMConfig::unreadableConfigIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("not json") << QByteArray("{fileLog:");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("number where a text belongs") << QByteArray("{\"fileLog\":5}");
}

void TstMConfig::unreadableConfigIsSetAside()
{
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    writeFile(tmp.filePath("mdata/config.jsn"), content);

    LogCapture log;
    MConfig config;
    config.doInit(tmp.path());
    QCOMPARE(config.fileLog.value(), tmp.path() + "/testLog/S_%S.log");
    QCOMPARE(log.withTag("MDATA").size(), 1);
    QVERIFY(log.withTag("MDATA")[0].contains("config.jsn"));

    const QStringList aside =
        QDir(tmp.filePath("mdata")).entryList({"config.jsn.unreadable-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(tmp.filePath("mdata/" + aside[0])), content);
}

void TstMConfig::doSaveWritesCompactInOrder()
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    MConfig config;
    config.doInit(tmp.path());
    config.fileLog = "C:\\logs\\S_%S.log";
    config.fileJsLog = QString::fromUtf8("/日志/js_%S.log");
    config.doSave();
    QCOMPARE(readFile(tmp.filePath("mdata/config.jsn")),
             QByteArray("{\"fileLog\":\"C:\\\\logs\\\\S_%S.log\",\"fileJsLog\":\"") +
                 QString::fromUtf8("/日志/js_%S.log").toUtf8() + "\"}");
    // Read back as saved.
    MConfig again;
    again.doInit(tmp.path());
    QCOMPARE(again.fileLog, config.fileLog);
    QCOMPARE(again.fileJsLog, config.fileJsLog);
    // No temporary files are left next to it.
    QCOMPARE(QDir(tmp.filePath("mdata")).entryList(QDir::Files), QStringList{"config.jsn"});
}

void TstMConfig::dataPathBeforeInit()
{
    MConfig config;
    QCOMPARE(config.dataPath("comList.jsn"), QString("./mdata/comList.jsn"));
    QCOMPARE(config.getFileJsLog("COM1"), QString());
}

void TstMConfig::languageKey_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QByteArray>("saved"); // the "language" member written back, if any
    const QByteArray templates = "\"fileLog\":\"/r\",\"fileJsLog\":\"/j\"";
    QTest::newRow("no key: Chinese, none written")
        << "{" + templates + "}" << false << QByteArray();
    QTest::newRow("null: Chinese, none written")
        << "{" + templates + ",\"language\":null}" << false << QByteArray();
    QTest::newRow("zh") << "{" + templates + ",\"language\":\"zh\"}" << false
                        << QByteArray(",\"language\":\"zh\"");
    QTest::newRow("en") << "{" + templates + ",\"language\":\"en\"}" << true
                        << QByteArray(",\"language\":\"en\"");
    QTest::newRow("en first: written after the templates")
        << "{\"language\":\"en\"," + templates + "}" << true
        << QByteArray(",\"language\":\"en\"");
    QTest::newRow("unknown value: Chinese, kept")
        << "{" + templates + ",\"language\":\"fr\"}" << false
        << QByteArray(",\"language\":\"fr\"");
}

void TstMConfig::languageKey()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, english);
    QFETCH(QByteArray, saved);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    writeFile(tmp.filePath("mdata/config.jsn"), content);

    LogCapture log;
    MConfig config;
    config.doInit(tmp.path());
    QCOMPARE(config.isEnglish(), english);
    QCOMPARE(config.fileLog.value(), QString("/r"));
    config.doSave();
    QCOMPARE(readFile(tmp.filePath("mdata/config.jsn")),
             "{\"fileLog\":\"/r\",\"fileJsLog\":\"/j\"" + saved + "}");
    QVERIFY(log.lines().isEmpty());

    // A language that is no text makes the file unreadable, as a template that is none does.
    writeFile(tmp.filePath("mdata/config.jsn"), "{\"fileLog\":\"/r\",\"language\":1}");
    MConfig refused;
    refused.doInit(tmp.path());
    QVERIFY(!refused.language);
    QCOMPARE(refused.fileLog.value(), tmp.path() + "/testLog/S_%S.log");
    QCOMPARE(log.withTag("MDATA").size(), 1);
}

void TstMConfig::languageChosenIsWrittenLast()
{
    QTemporaryDir tmp;
    MConfig config;
    config.doInit(tmp.path());
    config.fileLog = "/r";
    config.fileJsLog = "/j";
    config.language = "en";
    config.doSave();
    QCOMPARE(readFile(tmp.filePath("mdata/config.jsn")),
             QByteArray("{\"fileLog\":\"/r\",\"fileJsLog\":\"/j\",\"language\":\"en\"}"));
    MConfig again;
    again.doInit(tmp.path());
    QVERIFY(again.isEnglish());
    // Back to Chinese is stored as such.
    again.language = "zh";
    again.doSave();
    MConfig third;
    third.doInit(tmp.path());
    QCOMPARE(third.language, QString("zh"));
    QVERIFY(!third.isEnglish());
    TestFiles::waitForSaves(); // before the folder goes
}

QTEST_GUILESS_MAIN(TstMConfig)
#include "tst_m_config.moc"
