// Where recordings may not go, and how their failures are reported: a receive-file or
// script-log template that leads to one of the program's own data files (or the diagnostic
// profile) or holds a NUL character is refused with one "MDATA" line naming it, and nothing
// is emptied or written there; a script log that cannot be written (an empty template, a
// folder that cannot be made) says so once per run of failures, and again after a connect.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/mlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

const QStringList kDataFiles{"autoReply.jsn", "comList.jsn", "config.jsn", "quckCmd.jsn"};

} // namespace

class TestRecordPaths : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void init();

    void ownFilesAreNotRecordedInto_data();
    void ownFilesAreNotRecordedInto();
    void nulInTemplateIsRefused_data();
    void nulInTemplateIsRefused();
    void emptyScriptLogTemplateIsReportedOncePerConnect();
    void unwritableScriptLogIsReportedOncePerRun();

private:
    // An entry of port 0 recording with these templates; connected.
    std::unique_ptr<Com> connectedEntry(const QString &recvTemplate = {});
    // The receive file gets one frame from the device, written out at disconnect.
    void receiveAndDisconnect(Com &com);
    QString profilePath() const { return m_docs.filePath("quarrydesk/mlog.prof"); }

    VirtualPorts m_ports;
    QTemporaryDir m_work;
    QTemporaryDir m_docs;
};

void TestRecordPaths::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    QVERIFY(m_work.isValid() && m_docs.isValid());
    MLog::instance().doInit(m_docs.path());
    QCOMPARE(MLog::instance().profilePath(), profilePath());
}

void TestRecordPaths::init()
{
    MConfig::instance().doInit(m_work.path());
    for (const QString &name : kDataFiles) {
        const QByteArray content = name == "config.jsn" ? R"({"fileLog":"","fileJsLog":""})"
                                                        : "[\"" + name.toUtf8() + "\"]";
        QVERIFY(TestFiles::write(MConfig::instance().dataPath(name), content));
    }
    QVERIFY(TestFiles::write(profilePath(), "udpDebugEnable=FALSE\n"));
}

std::unique_ptr<Com> TestRecordPaths::connectedEntry(const QString &recvTemplate)
{
    auto com = std::make_unique<Com>(VirtualPorts::portName(0),
                                     ComOptions{.gapTime = 10,
                                                .recvSave = !recvTemplate.isEmpty(),
                                                .recvFileName = recvTemplate},
                                     ComManager::instance().services());
    if (!com->doConnect())
        return nullptr;
    return com;
}

void TestRecordPaths::receiveAndDisconnect(Com &com)
{
    const qint64 before = com.comState.recvCount;
    QVERIFY(m_ports.writePeer(0, "port data\n"));
    QTRY_COMPARE(com.comState.recvCount, before + 10);
    com.doDisconnect();
}

void TestRecordPaths::ownFilesAreNotRecordedInto_data()
{
    QTest::addColumn<QString>("target");   // a data file's name, or "profile"
    QTest::addColumn<QString>("spelling"); // how the template leads there
    QTest::addColumn<bool>("scriptLog");   // the script-log template, else the receive file
    for (const QString &name : kDataFiles + QStringList{"profile"}) {
        QTest::addRow("receive file, %s", qPrintable(name)) << name << "plain" << false;
        QTest::addRow("script log, %s", qPrintable(name)) << name << "plain" << true;
    }
    QTest::newRow("receive file through ..") << "comList.jsn"
                                             << "dots" << false;
    QTest::newRow("script log through a linked folder") << "config.jsn"
                                                        << "link" << true;
    QTest::newRow("receive file through a hard link") << "autoReply.jsn"
                                                      << "hard link" << false;
}

void TestRecordPaths::ownFilesAreNotRecordedInto()
{
    QFETCH(QString, target);
    QFETCH(QString, spelling);
    QFETCH(bool, scriptLog);
    const QString path =
        target == "profile" ? profilePath() : MConfig::instance().dataPath(target);
    QString recordTo = path;
    if (spelling == "dots") {
        QVERIFY(QDir(m_work.path()).mkpath("logs"));
        recordTo = m_work.filePath("logs/../mdata/" + target);
    } else if (spelling == "link") {
        const QString link = m_work.filePath("data-link");
        QFile::remove(link);
        QVERIFY(QFile::link(m_work.filePath("mdata"), link));
        recordTo = link + "/" + target;
    } else if (spelling == "hard link") {
        recordTo = m_work.filePath("S_hard.log");
        QFile::remove(recordTo);
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(recordTo).constData()) == 0);
    }
    const QByteArray before = TestFiles::read(path);
    QVERIFY(!before.isEmpty());

    LogCapture log;
    if (scriptLog) {
        MConfig::instance().fileJsLog = recordTo;
        std::unique_ptr<Com> com = connectedEntry();
        QVERIFY(com);
        for (int i = 0; i < 3; ++i)
            com->doJsLogSave(QStringLiteral("value=%1").arg(i));
        com->doDisconnect();
    } else {
        std::unique_ptr<Com> com = connectedEntry(recordTo);
        QVERIFY(com);
        // Recording is off for this connect.
        QVERIFY(!com->recvFilePath());
        receiveAndDisconnect(*com);
    }
    QCOMPARE(TestFiles::read(path), before);
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(recordTo) && lines[0].contains("the program's own"),
             qPrintable(lines[0]));
}

void TestRecordPaths::nulInTemplateIsRefused_data()
{
    QTest::addColumn<bool>("scriptLog");
    QTest::newRow("receive file") << false;
    QTest::newRow("script log") << true;
}

void TestRecordPaths::nulInTemplateIsRefused()
{
    QFETCH(bool, scriptLog);
    const QString folder = m_work.filePath(scriptLog ? "js-nul" : "recv-nul");
    const QString templ = folder + "/L_%S" + QChar(0) + ".log";
    LogCapture log;
    if (scriptLog) {
        MConfig::instance().fileJsLog = templ;
        std::unique_ptr<Com> com = connectedEntry();
        QVERIFY(com);
        com->doJsLogSave(QStringLiteral("one"));
        com->doJsLogSave(QStringLiteral("two"));
        com->doDisconnect();
    } else {
        std::unique_ptr<Com> com = connectedEntry(templ);
        QVERIFY(com);
        QVERIFY(!com->recvFilePath());
        receiveAndDisconnect(*com);
    }
    // Nothing at the path cut off at the NUL, not even its folder.
    QVERIFY(!QFileInfo::exists(folder + "/L_ttyV0"));
    QVERIFY(!QFileInfo::exists(folder));
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(folder + "/L_ttyV0\\0.log") && lines[0].contains("NUL"),
             qPrintable(lines[0]));
}

void TestRecordPaths::emptyScriptLogTemplateIsReportedOncePerConnect()
{
    // Emptied in the settings dialog: the lines have nowhere to go.
    MConfig::instance().fileJsLog = QString();
    LogCapture log;
    std::unique_ptr<Com> com = connectedEntry();
    QVERIFY(com);
    for (int i = 0; i < 3; ++i)
        com->doJsLogSave(QStringLiteral("value=%1").arg(i));
    QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains("script-log template is empty"), qPrintable(lines[0]));

    com->doDisconnect();
    QVERIFY(com->doConnect());
    com->doJsLogSave(QStringLiteral("again"));
    com->doJsLogSave(QStringLiteral("and again"));
    QCOMPARE(log.withTag("MDATA").size(), 2);
    com->doDisconnect();
}

void TestRecordPaths::unwritableScriptLogIsReportedOncePerRun()
{
    // A regular file where the log's folder should be: the folder cannot be made.
    const QString blocker = m_work.filePath("blocker");
    QVERIFY(TestFiles::write(blocker, "in the way"));
    MConfig::instance().fileJsLog = blocker + "/js/J_%S.log";
    const QString logPath = blocker + "/js/J_ttyV0.log";
    LogCapture log;
    std::unique_ptr<Com> com = connectedEntry();
    QVERIFY(com);
    for (int i = 0; i < 3; ++i)
        com->doJsLogSave(QStringLiteral("lost %1").arg(i));
    QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(blocker + "/js"), qPrintable(lines[0]));

    // A new connect starts a new run.
    com->doDisconnect();
    QVERIFY(com->doConnect());
    com->doJsLogSave(QStringLiteral("lost 3"));
    com->doJsLogSave(QStringLiteral("lost 4"));
    QCOMPARE(log.withTag("MDATA").size(), 2);

    // Once the way is free the log is made and written; a later run of failures is
    // reported once more.
    QVERIFY(QFile::remove(blocker));
    com->doJsLogSave(QStringLiteral("kept"));
    QVERIFY(TestFiles::read(logPath).endsWith("]kept\n"));
    QVERIFY(QFile::remove(logPath));
    QVERIFY(QDir().mkpath(logPath));
    com->doJsLogSave(QStringLiteral("lost 5"));
    com->doJsLogSave(QStringLiteral("lost 6"));
    lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[2].contains(logPath) && lines[2].contains("is a directory"),
             qPrintable(lines[2]));
    QVERIFY(QDir(logPath).removeRecursively());
    com->doJsLogSave(QStringLiteral("back"));
    QVERIFY(TestFiles::read(logPath).endsWith("]back\n"));
    QCOMPARE(log.withTag("MDATA").size(), 3);
    com->doDisconnect();
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestRecordPaths)
#include "tst_record_paths.moc"
