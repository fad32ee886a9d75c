// The program killed during a burst of saves: a driver (save_burst) saves the four data
// files through the real managers over and over, switching between two contents, and is
// killed with SIGKILL at random moments. Afterwards every file holds exactly one of the
// two contents, the real loaders read it without setting anything aside, and no
// half-written file is left in the data folder.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QStringList kDataFiles{"comList.jsn", "config.jsn", "autoReply.jsn", "quckCmd.jsn"};
} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void killedDuringSaves();

private:
    // The files of content A or B, as the driver writes them.
    QMap<QString, QByteArray> expected(const QString &content);
    // Loads the folder's files with the real managers; the number of entries read.
    qsizetype loadAll(const QString &dir);
    // Waits for the driver's line after a finished round.
    static bool nextRound(QProcess &driver);

    QString m_driver;
    QMap<QString, QByteArray> m_a;
    QMap<QString, QByteArray> m_b;
};

void TestSaveKill::initTestCase()
{
    m_driver = qEnvironmentVariable("VL_SAVE_BURST");
    QVERIFY2(QFileInfo(m_driver).isExecutable(), "VL_SAVE_BURST names no program");
    m_a = expected(QStringLiteral("A"));
    m_b = expected(QStringLiteral("B"));
    for (const QString &name : kDataFiles) {
        QVERIFY2(!m_a.value(name).isEmpty(), qPrintable(name));
        QVERIFY2(m_a.value(name) != m_b.value(name), qPrintable(name));
    }
}

QMap<QString, QByteArray> TestSaveKill::expected(const QString &content)
{
    QMap<QString, QByteArray> files;
    QTemporaryDir dir;
    if (QProcess::execute(m_driver, {dir.path(), content}) != 0)
        return files;
    for (const QString &name : kDataFiles)
        files[name] = TestFiles::read(dir.filePath("mdata/" + name));
    return files;
}

qsizetype TestSaveKill::loadAll(const QString &dir)
{
    MConfig &config = MConfig::instance();
    config.doInit(dir);
    ComManager coms;
    coms.doLoad();
    AutoReplyManager replies;
    replies.doLoad();
    QuickCmdManager cmds;
    cmds.doLoad();
    return coms.coms.size() + replies.lists.size() + cmds.cmds.size() +
           (config.fileLog->contains(QLatin1String("/var/log/")) ? 1 : 0);
}

bool TestSaveKill::nextRound(QProcess &driver)
{
    while (!driver.canReadLine()) {
        if (!driver.waitForReadyRead(10000))
            return false;
    }
    return driver.readLine() == "saving\n";
}

void TestSaveKill::killedDuringSaves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir data(dir.filePath("mdata"));
    int kills = 0;
    int sawA = 0;
    int sawB = 0;
    QSet<QString> leftovers;
    const QDeadlineTimer budget(12000);
    while (kills < 100 && !budget.hasExpired()) {
        QProcess driver;
        driver.start(m_driver, {dir.path()});
        QVERIFY(driver.waitForStarted());
        // After the first whole round (so every file exists), at a random moment of a round
        // of A or of B, however long a round takes on this build.
        QElapsedTimer round;
        QVERIFY(nextRound(driver));
        round.start();
        QVERIFY(nextRound(driver));
        const qint64 roundMs = round.elapsed();
        if (QRandomGenerator::global()->bounded(2) == 1)
            QVERIFY(nextRound(driver));
        QTest::qSleep(int(QRandomGenerator::global()->bounded(roundMs + 1)));
        driver.kill(); // SIGKILL
        QVERIFY(driver.waitForFinished());
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        ++kills;

        for (const QString &name : kDataFiles) {
            const QByteArray bytes = TestFiles::read(data.filePath(name));
            const bool isA = bytes == m_a.value(name);
            const bool isB = bytes == m_b.value(name);
            QVERIFY2(isA || isB, qPrintable(QStringLiteral("%1 after kill %2: %3 bytes")
                                                .arg(name)
                                                .arg(kills)
                                                .arg(bytes.size())));
            (isA ? sawA : sawB) += 1;
        }
        // Nothing but the four files, and at most the temporary file of a save cut short
        // between linking it and renaming it over the file.
        const QRegularExpression leftover(QStringLiteral("^(%1)\\.[A-Za-z0-9]{6}$")
                                              .arg(kDataFiles.join(u'|').replace(u'.', "\\.")));
        QStringList others;
        for (const QString &name : data.entryList(QDir::Files | QDir::Hidden)) {
            if (!leftover.match(name).hasMatch()) {
                others << name;
                continue;
            }
            // Such a file is complete: the content of one whole save.
            const QString base = name.chopped(7);
            const QByteArray bytes = TestFiles::read(data.filePath(name));
            QVERIFY2(bytes == m_a.value(base) || bytes == m_b.value(base), qPrintable(name));
            leftovers.insert(name);
        }
        QCOMPARE(others,
                 (QStringList{"autoReply.jsn", "comList.jsn", "config.jsn", "quckCmd.jsn"}));
    }
    QVERIFY2(kills >= 20, qPrintable(QStringLiteral("only %1 kills").arg(kills)));
    // Kills landed at different points of the burst.
    QVERIFY(sawA > 0 && sawB > 0);

    // The real loaders read what is left, and set nothing aside.
    LogCapture log;
    QCOMPARE(loadAll(dir.path()), qsizetype(200 + 40 + 100 + 1));
    QCOMPARE(log.withTag("MDATA"), QStringList());
    qInfo("%d kills; files found holding A %d times, B %d times; %d leftovers", kills, sawA, sawB,
          int(leftovers.size()));
}

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_save_kill.moc"
