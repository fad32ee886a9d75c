// A full disk: the working folder is a small tmpfs mounted in the test's private mount
// namespace and filled up with a filler file. A save that meets the full disk leaves the old
// data file whole and logs one "MDATA" line naming it; an unreadable data file that cannot
// be copied aside is never saved over in the same run, not even once space is free again.
// Every failed write says the system's reason.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/error_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QStringList kDataFiles{"autoReply.jsn", "comList.jsn", "config.jsn", "quckCmd.jsn"};
const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void saveFillingTheDiskSaysWhy();
    void recordingsSayWhy_data();
    void recordingsSayWhy();
    // Last: the port list stays held back for the rest of the run.
    void unreadableFileNotCopiedAsideIsNotSavedOver();

private:
    QString dataPath(const QString &name) const { return m_dir.filePath("mdata/" + name); }
    // Writes the filler until the file system has no room left.
    bool fillDisk();
    void freeDisk() { QFile::remove(m_dir.filePath("filler")); }
    // Saves the managers' files, each inside the error capture as the window does, and
    // waits until the saver has written it (or logged its failure).
    void save(const QString &name);

    QTemporaryDir m_dir;
    bool m_mounted = false;
    ComManager m_coms;
    AutoReplyManager m_replies;
    QuickCmdManager m_cmds;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QByteArray path = QFile::encodeName(m_dir.path());
    QVERIFY2(mount("vl-full", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   "size=256k,mode=0755") == 0,
             std::strerror(errno));
    m_mounted = true;
}

void TestFullDisk::cleanupTestCase()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void TestFullDisk::init()
{
    // A fresh data folder holding the files of a first run.
    QDir(m_dir.filePath("mdata")).removeRecursively();
    freeDisk();
    MConfig::instance().doInit(m_dir.path());
    m_coms.coms = {std::make_shared<Com>(QStringLiteral("/dev/ttyS1"))};
    m_replies.lists = {std::make_shared<AutoReplyList>(QStringLiteral("first"))};
    m_cmds.cmds = {std::make_shared<QuickCmd>(true, QStringLiteral("AT"), QStringLiteral("AT"))};
    for (const QString &name : kDataFiles)
        save(name);
    QCOMPARE(QDir(m_dir.filePath("mdata")).entryList(QDir::Files), kDataFiles);
}

void TestFullDisk::cleanup()
{
    freeDisk();
}

bool TestFullDisk::fillDisk()
{
    const int fd = ::open(QFile::encodeName(m_dir.filePath("filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const int err = errno;
    ::close(fd);
    // Down to the last byte.
    const int last =
        ::open(QFile::encodeName(m_dir.filePath("filler")).constData(), O_WRONLY | O_APPEND);
    while (last >= 0 && ::write(last, "f", 1) == 1) {
    }
    if (last >= 0)
        ::close(last);
    return err == ENOSPC;
}

void TestFullDisk::save(const QString &name)
{
    ErrorCapture::run([&] {
        if (name == QLatin1String("comList.jsn"))
            m_coms.doSave();
        else if (name == QLatin1String("autoReply.jsn"))
            m_replies.doSave();
        else if (name == QLatin1String("quckCmd.jsn"))
            m_cmds.doSave();
        else
            MConfig::instance().doSave();
    });
    TestFiles::waitForSaves();
}

void TestFullDisk::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : kDataFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void TestFullDisk::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, name);
    const QByteArray before = TestFiles::read(dataPath(name));
    QVERIFY(!before.isEmpty());

    // A change saved onto the full disk.
    m_coms.coms.append(std::make_shared<Com>(QStringLiteral("/dev/ttyS2")));
    m_replies.lists.append(std::make_shared<AutoReplyList>(QStringLiteral("second")));
    m_cmds.cmds.append(
        std::make_shared<QuickCmd>(true, QStringLiteral("Z"), QStringLiteral("ATZ")));
    MConfig::instance().fileLog = m_dir.filePath("other/R_%S.log");
    QVERIFY(fillDisk());
    LogCapture log;
    save(name);
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(dataPath(name)) && lines[0].contains(kNoSpace),
             qPrintable(lines[0]));
    QCOMPARE(TestFiles::read(dataPath(name)), before);
    QCOMPARE(QDir(m_dir.filePath("mdata")).entryList(QDir::Files | QDir::Hidden), kDataFiles);

    // Once there is room again, the next save goes through.
    freeDisk();
    save(name);
    QCOMPARE(log.withTag("MDATA").size(), 1);
    const QByteArray after = TestFiles::read(dataPath(name));
    QVERIFY(after != before);
    QVERIFY2(after.contains("ttyS2") || after.contains("second") || after.contains("ATZ") ||
                 after.contains("other/R_%S.log"),
             after.constData());
}

void TestFullDisk::unreadableFileNotCopiedAsideIsNotSavedOver()
{
    // An unreadable port list on a disk too full for its copy.
    const QByteArray broken = "[{\"id\":\"a0a1a2a3a4a5\",\"com\":" + QByteArray(20000, ' ');
    QVERIFY(TestFiles::write(dataPath("comList.jsn"), broken));
    QVERIFY(fillDisk());
    LogCapture log;
    ComManager coms;
    coms.doLoad();
    QVERIFY(coms.coms.isEmpty());
    QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(dataPath("comList.jsn")) &&
                 lines[0].contains("could not be copied aside") &&
                 lines[0].contains(kNoSpace) &&
                 lines[0].contains("not saved over in this run"),
             qPrintable(lines[0]));
    QCOMPARE(TestFiles::setAside(dataPath("comList.jsn")), QStringList());

    // The user works on in memory; saves leave the file alone, also with room again, and
    // say nothing more.
    freeDisk();
    coms.coms.append(std::make_shared<Com>(QStringLiteral("/dev/ttyS3")));
    ErrorCapture::run([&] { coms.doSave(); });
    ErrorCapture::run([&] { coms.doSave(); });
    TestFiles::waitForSaves();
    QCOMPARE(coms.coms.size(), 1);
    QCOMPARE(TestFiles::read(dataPath("comList.jsn")), broken);
    QCOMPARE(log.withTag("MDATA").size(), 1);

    // The other files save as usual.
    MConfig::instance().fileJsLog = m_dir.filePath("js/J_%S.log");
    save(QStringLiteral("config.jsn"));
    QVERIFY(TestFiles::read(dataPath("config.jsn")).contains("js/J_%S.log"));
    QCOMPARE(log.withTag("MDATA").size(), 1);
}

void TestFullDisk::saveFillingTheDiskSaysWhy()
{
    // A port list larger than the room left: the write fills the disk halfway.
    const QByteArray before = TestFiles::read(dataPath(QStringLiteral("comList.jsn")));
    for (int i = 0; i < 200; ++i)
        m_coms.coms.append(std::make_shared<Com>(QStringLiteral("/dev/ttyUSB%1").arg(i)));
    QVERIFY(fillDisk());
    QFile filler(m_dir.filePath(QStringLiteral("filler")));
    QVERIFY(filler.resize(filler.size() - 8192));
    LogCapture log;
    save(QStringLiteral("comList.jsn"));
    m_coms.coms.resize(1);
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(kNoSpace), qPrintable(lines[0]));
    QCOMPARE(TestFiles::read(dataPath(QStringLiteral("comList.jsn"))), before);
}

void TestFullDisk::recordingsSayWhy_data()
{
    QTest::addColumn<bool>("scriptLog");
    QTest::addColumn<int>("room"); // bytes left free: a write that fills the disk halfway
    QTest::newRow("receive file, full disk") << false << 0;
    QTest::newRow("receive file, disk filling up") << false << 8192;
    QTest::newRow("script log, full disk") << true << 0;
    QTest::newRow("script log, disk filling up") << true << 8192;
}

void TestFullDisk::recordingsSayWhy()
{
    QFETCH(bool, scriptLog);
    QFETCH(int, room);
    const QString folder = m_dir.filePath(QStringLiteral("testLog"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/R_ttyS1.log");
    QVERIFY(TestFiles::write(path, QByteArray()));
    QVERIFY(fillDisk());
    QFile filler(m_dir.filePath(QStringLiteral("filler")));
    QVERIFY(filler.resize(filler.size() - room));
    LogCapture log;
    const QString text(20000, u'x');
    MConfig::instance().fileJsLog = folder + QStringLiteral("/R_%S.log");
    Com com(QStringLiteral("/dev/ttyS1"), ComOptions{.recvSave = true},
            ComManager::instance().services());
    if (scriptLog) {
        com.doJsLogSave(text);
    } else {
        com.setRecvFilePath(path);
        com.doRecvSave(text);
        com.doDisconnect(); // writes out what waits
    }
    const QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(kNoSpace), qPrintable(lines[0]));
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestFullDisk)
#include "tst_full_disk.moc"
