// The data-file saver: a slow disk never holds the thread that saves (the window's), saves
// of one file are written in order with those that queue up merged into the newest, a read
// that follows a save not yet written sees it, a failed save is logged once, and the end of
// the managers writes what is pending.

#include "support/log_capture.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/autoreply/bench_frames.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/data_file.h"
#include "vl_lib/data_file_saver.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// A disk as slow as the test wants: every write waits at a gate until the test lets it go,
// then goes to the real file (when asked to). It notes each write ("<file name>:<content>")
// and the thread it ran on. A write held longer than a minute goes on by itself and is
// noted, so that a save that wrongly waits for its write fails the test instead of hanging.
class GatedDisk {
public:
    explicit GatedDisk(bool real = true) : m_real(real) {}

    DataFileSaver::Writer writer()
    {
        return [this](const QString &path, const QByteArray &bytes) { write(path, bytes); };
    }
    // Waits until a write has reached the gate.
    bool waitForWrite() { return m_entered.tryAcquire(1, 10000); }
    // Lets every write through from now on.
    void open()
    {
        m_open = true;
        m_gate.release(1 << 20);
    }
    bool heldTooLong() const { return m_heldTooLong; }
    QStringList writes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_writes;
    }
    bool ranOn(QThread *thread) const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads.contains(thread);
    }

private:
    void write(const QString &path, const QByteArray &bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_threads.insert(QThread::currentThread());
        }
        m_entered.release();
        if (!m_open && !m_gate.tryAcquire(1, 60000))
            m_heldTooLong = true;
        {
            const std::lock_guard lock(m_mutex);
            m_writes.append(QFileInfo(path).fileName() + u':' + QString::fromUtf8(bytes));
        }
        if (m_real)
            DataFile::writeAtomic(path, bytes);
    }

    const bool m_real;
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_heldTooLong{false};
    mutable std::mutex m_mutex;
    QStringList m_writes;
    QSet<QThread *> m_threads;
};

// The process's saver writes through the given disk while this lives; at its end the disk
// lets every write through.
class UseDisk {
public:
    explicit UseDisk(GatedDisk &disk)
        : m_disk(disk), m_previous(DataFileSaver::instance().setWriter(disk.writer()))
    {
    }
    ~UseDisk()
    {
        m_disk.open();
        DataFileSaver::instance().setWriter(std::move(m_previous));
    }
    UseDisk(const UseDisk &) = delete;
    UseDisk &operator=(const UseDisk &) = delete;

private:
    GatedDisk &m_disk;
    DataFileSaver::Writer m_previous;
};

// Whether the thread tid of this process sleeps (state "S": waiting on a lock, a condition).
bool sleeping(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && line.mid(name + 2, 1) == "S";
}

QByteArray comListOf(const QList<std::shared_ptr<Com>> &coms)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &com : coms)
        list.push_back(com->toJson());
    return DataFile::compact(list);
}

} // namespace

class TestDataFileSaver : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slowDiskDoesNotHoldTheSaver();
    void queuedSavesOfAFileMergeIntoTheNewest_data();
    void queuedSavesOfAFileMergeIntoTheNewest();
    void streamOfSavesKeepsEachFileInOrder();
    void failedSaveIsReportedOnce_data();
    void failedSaveIsReportedOnce();
    void refusedPendingContentTouchesNoFile();
    void endOfManagersWritesWhatIsPending();
    void freeingASaverWritesWhatIsPending();

private:
    std::optional<Managers> m_managers;
    std::optional<QTemporaryDir> m_dir;
};

void TestDataFileSaver::init()
{
    m_managers.emplace();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(TestData::useDataDir(m_dir->path()));
}

void TestDataFileSaver::cleanup()
{
    TestFiles::waitForSaves();
    m_managers.reset();
    m_dir.reset();
}

void TestDataFileSaver::slowDiskDoesNotHoldTheSaver()
{
    GatedDisk disk;
    const UseDisk use(disk);
    ComManager &coms = ComManager::instance();
    coms.coms = {std::make_shared<Com>(QStringLiteral("/dev/ttyS4"))};
    const QString path = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));

    // The save returns while its write waits at the gate, on another thread.
    coms.doSave();
    QVERIFY(disk.waitForWrite());
    QVERIFY(!disk.heldTooLong());
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!disk.ranOn(QThread::currentThread()));

    // The event loop goes on meanwhile, and a read of the file sees the save.
    bool ticked = false;
    QTimer::singleShot(0, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    ComManager again;
    again.doLoad();
    QCOMPARE(again.coms.size(), 1);
    QCOMPARE(again.coms[0]->com(), QStringLiteral("/dev/ttyS4"));
    QVERIFY(!QFileInfo::exists(path));

    disk.open();
    DataFileSaver::instance().flush();
    QVERIFY(!disk.heldTooLong());
    QCOMPARE(TestFiles::read(path), comListOf(coms.coms));
}

void TestDataFileSaver::queuedSavesOfAFileMergeIntoTheNewest_data()
{
    QTest::addColumn<QStringList>("handedIn"); // "<file>:<content>"; the first is being written
    QTest::addColumn<QStringList>("written");
    QTest::newRow("one file: the newest of those queued")
        << QStringList{"a:1", "a:2", "a:3", "a:4"} << QStringList{"a:1", "a:4"};
    QTest::newRow("a file saved again while it is written")
        << QStringList{"a:1", "a:2"} << QStringList{"a:1", "a:2"};
    QTest::newRow("two files keep their turns")
        << QStringList{"a:1", "b:1", "a:2", "b:2", "a:3"} << QStringList{"a:1", "b:2", "a:3"};
    QTest::newRow("three files") << QStringList{"c:1", "a:1", "b:1", "c:2", "a:2", "c:3"}
                                 << QStringList{"c:1", "a:2", "b:1", "c:3"};
}

void TestDataFileSaver::queuedSavesOfAFileMergeIntoTheNewest()
{
    QFETCH(QStringList, handedIn);
    QFETCH(QStringList, written);
    GatedDisk disk(false);
    DataFileSaver saver(disk.writer());
    const auto openAtEnd = qScopeGuard([&disk] { disk.open(); });
    QMap<QString, QByteArray> newest;
    for (qsizetype i = 0; i < handedIn.size(); ++i) {
        const QString file = handedIn[i].section(u':', 0, 0);
        const QByteArray content = handedIn[i].section(u':', 1).toUtf8();
        saver.save(m_dir->filePath(file), content);
        newest[file] = content;
        if (i == 0)
            QVERIFY(disk.waitForWrite());
    }
    // Reads see the newest content of each file, also of the one being written.
    for (auto it = newest.cbegin(); it != newest.cend(); ++it)
        QCOMPARE(saver.pending(m_dir->filePath(it.key())), std::optional(it.value()));
    disk.open();
    saver.flush();
    QCOMPARE(disk.writes(), written);
    QCOMPARE(saver.pending(m_dir->filePath(QStringLiteral("a"))), std::nullopt);
}

void TestDataFileSaver::streamOfSavesKeepsEachFileInOrder()
{
    // Real files, saved as fast as the caller can: each file's writes only ever go forward,
    // and each file ends with its newest content.
    GatedDisk disk;
    disk.open();
    DataFileSaver saver(disk.writer());
    const QStringList files{"x.jsn", "y.jsn", "z.jsn"};
    QMap<QString, int> last;
    for (int n = 1; n <= 3000; ++n) {
        const QString &file = files[(n * 7) % 5 % 3];
        saver.save(m_dir->filePath(file), QByteArray::number(n));
        last[file] = n;
    }
    saver.flush();
    QMap<QString, int> seen;
    for (const QString &write : disk.writes()) {
        const QString file = write.section(u':', 0, 0);
        const int n = write.section(u':', 1).toInt();
        QVERIFY2(n > seen.value(file), qPrintable(write));
        seen[file] = n;
    }
    QCOMPARE(seen, last);
    for (const QString &file : files)
        QCOMPARE(TestFiles::read(m_dir->filePath(file)), QByteArray::number(last[file]));
    qInfo("3000 saves, %d writes", int(disk.writes().size()));
}

void TestDataFileSaver::failedSaveIsReportedOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("port list, from a view") << QStringLiteral("comList.jsn");
    QTest::newRow("settings") << QStringLiteral("config.jsn");
    QTest::newRow("auto-reply lists") << QStringLiteral("autoReply.jsn");
    QTest::newRow("quick commands") << QStringLiteral("quckCmd.jsn");
    QTest::newRow("workbench frames") << QStringLiteral("benchFrames.jsn");
}

void TestDataFileSaver::failedSaveIsReportedOnce()
{
    QFETCH(QString, file);
    // The data folder is gone: every write of the file fails.
    MConfig::instance().workPath = m_dir->filePath(QStringLiteral("gone"));
    const QString path = MConfig::instance().dataPath(file);
    auto saveOnce = [&file] {
        if (file == QLatin1String("comList.jsn"))
            ComManager::instance().doSaveLogged();
        else if (file == QLatin1String("config.jsn"))
            ErrorCapture::run([] { MConfig::instance().doSave(); });
        else if (file == QLatin1String("autoReply.jsn"))
            ErrorCapture::run([] { AutoReplyManager::instance().doSave(); });
        else if (file == QLatin1String("quckCmd.jsn"))
            ErrorCapture::run([] { QuickCmdManager::instance().doSave(); });
        else
            ErrorCapture::run([] { BenchFrames::keep(QStringLiteral("l"), {}); });
    };

    LogCapture log;
    saveOnce();
    TestFiles::waitForSaves();
    QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) &&
                 lines[0].contains(QString::fromLocal8Bit(strerror(ENOENT))) &&
                 lines[0].contains(QLatin1String("left as it was")),
             qPrintable(lines[0]));

    // Saves that queue up behind a slow write are one write, and one line.
    log.clear();
    GatedDisk disk;
    {
        const UseDisk use(disk);
        DataFileSaver::instance().save(m_dir->filePath(QStringLiteral("slow.jsn")), "[]");
        QVERIFY(disk.waitForWrite());
        for (int i = 0; i < 3; ++i)
            saveOnce();
        disk.open();
    }
    TestFiles::waitForSaves();
    QCOMPARE(disk.writes().size(), 2);
    lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path), qPrintable(lines[0]));
}

void TestDataFileSaver::refusedPendingContentTouchesNoFile()
{
    const QString path = m_dir->filePath(QStringLiteral("mdata/list.jsn"));
    QVERIFY(TestFiles::write(path, "[1]"));
    LogCapture log;
    GatedDisk disk;
    const UseDisk use(disk);
    DataFileSaver::instance().save(path, "{\"a\":1}");
    QVERIFY(disk.waitForWrite());
    const auto result = DataFile::load(path, [](const nlohmann::ordered_json &json) {
        if (!json.is_array())
            throw VlError(QStringLiteral("no list"));
    });
    QCOMPARE(result, DataFile::LoadResult::Failed);
    const QStringList lines = log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(QLatin1String("no list")),
             qPrintable(lines[0]));
    disk.open();
    QCOMPARE(TestFiles::read(path), QByteArray("{\"a\":1}"));
    QCOMPARE(TestFiles::setAside(path), QStringList());
    QVERIFY(!DataFile::isHeldBack(path));
}

void TestDataFileSaver::endOfManagersWritesWhatIsPending()
{
    GatedDisk disk;
    const UseDisk use(disk);
    QuickCmdManager::instance().cmds = {
        std::make_shared<QuickCmd>(true, QStringLiteral("reset"), QStringLiteral("ATZ"))};
    const QString path = QuickCmdManager::filePath();
    QuickCmdManager::instance().doSave();
    QVERIFY(disk.waitForWrite());
    // The write goes on once this thread sleeps: in the managers' end, waiting for it, or
    // (if the end did not wait) only in the join below, after the file was looked for.
    const pid_t self = gettid();
    std::thread opener([&disk, self] {
        while (!sleeping(self))
            QThread::yieldCurrentThread();
        disk.open();
    });
    m_managers.reset();
    const bool written = QFileInfo::exists(path);
    opener.join();
    QVERIFY(written);
    QVERIFY(TestFiles::read(path).contains("ATZ"));
}

void TestDataFileSaver::freeingASaverWritesWhatIsPending()
{
    GatedDisk disk;
    disk.open();
    {
        DataFileSaver saver(disk.writer());
        for (int n = 1; n <= 5; ++n)
            saver.save(m_dir->filePath(QStringLiteral("f%1.jsn").arg(n)), QByteArray::number(n));
    }
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(TestFiles::read(m_dir->filePath(QStringLiteral("f%1.jsn").arg(n))),
                 QByteArray::number(n));
}

QTEST_GUILESS_MAIN(TestDataFileSaver)
#include "tst_data_file_saver.moc"
