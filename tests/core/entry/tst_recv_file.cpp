// Recordings under a hostile file system: a receive file deleted or moved away while it is
// recorded is made again at its path; a FIFO, a device or a folder at a recording's path is
// refused at once, never blocking, with one "MDATA" line.

#include "support/log_capture.h"
#include "support/special_files.h"
#include "support/test_files.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/entry/recv_file.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestRecvFile : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void init();

    void goneFileIsMadeAgain_data();
    void goneFileIsMadeAgain();
    void specialPathsAreRefused_data();
    void specialPathsAreRefused();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecvFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecvFile::goneFileIsMadeAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("moved away") << "moved";
    QTest::newRow("replaced by another file") << "replaced";
}

void TestRecvFile::goneFileIsMadeAgain()
{
    // Every write appends at the path: once the file there is another (or none), the
    // recording goes on into a file made anew at the path.
    QFETCH(QString, how);
    const QString path = m_dir->filePath(QStringLiteral("S_ttyS1.log"));
    const QString moved = m_dir->filePath(QStringLiteral("kept.log"));
    LogCapture log;
    RecvFile file;
    file.append(path, QStringLiteral("first\n"));
    file.flush();
    QCOMPARE(TestFiles::read(path), QByteArray("first\n"));

    if (how == "deleted") {
        QVERIFY(QFile::remove(path));
    } else if (how == "moved") {
        QVERIFY(QFile::rename(path, moved));
    } else {
        QVERIFY(TestFiles::write(moved, "other\n"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(moved, path));
    }
    file.append(path, QStringLiteral("second\n"));
    file.append(path, QStringLiteral("third\n"));
    file.flush();
    const QByteArray expected = how == "replaced" ? "other\nsecond\nthird\n" : "second\nthird\n";
    QCOMPARE(TestFiles::read(path), expected);
    if (how == "moved")
        QCOMPARE(TestFiles::read(moved), QByteArray("first\n"));

    // It stays with the new file.
    file.append(path, QStringLiteral("fourth\n"));
    file.close();
    QCOMPARE(TestFiles::read(path), expected + "fourth\n");
    QVERIFY(log.lines().isEmpty());
}

void TestRecvFile::specialPathsAreRefused_data()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << SpecialFile::Fifo << "is a FIFO, not a regular file";
    QTest::newRow("device") << SpecialFile::Device << "is a character device, not a regular file";
    QTest::newRow("folder") << SpecialFile::Directory << "is a directory, not a regular file";
}

void TestRecvFile::specialPathsAreRefused()
{
    QFETCH(SpecialFile, kind);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(QStringLiteral("special.log"));
    std::unique_ptr<FifoGuard> fifo;
    QVERIFY(makeSpecialFile(kind, path, fifo));
    LogCapture log;

    // Preparing it at connect (emptying it) is refused.
    QVERIFY_THROWS_EXCEPTION(VlError, MConfig::doPathReady(path));
    QVERIFY(!fifo || !fifo->fired());

    // Recording into it: one line for the run of failed writes.
    RecvFile file;
    for (int i = 0; i < 3; ++i) {
        file.append(path, QStringLiteral("line\n"));
        file.flush();
    }
    file.close();
    QVERIFY(!fifo || !fifo->fired());
    QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(reason), qPrintable(lines[0]));

    // The script log of a port entry whose template leads there.
    log.clear();
    MConfig::instance().fileJsLog = path;
    Com com(QStringLiteral("/dev/ttyS9"), {}, ComManager::instance().services());
    com.doJsLogSave(QStringLiteral("value=1"));
    QVERIFY(!fifo || !fifo->fired());
    lines = log.withTag(QStringLiteral("MDATA"));
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(line.contains(path) && line.contains(reason), qPrintable(line));
    QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
}

QTEST_GUILESS_MAIN(TestRecvFile)
#include "tst_recv_file.moc"
