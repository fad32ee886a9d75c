/*
 * Exercises DataFile's load, writeAtomic and compact against real files in temporary folders. load
 * hands the parsed JSON to a callback and reports Missing, Loaded or Failed. On failure the tests
 * expect exactly one log line tagged MDATA. A regular file is expected to be set aside as a
 * byte-for-byte copy whose name adds "unreadable-". Parsing must stop past 512 nesting levels, and
 * the manager data files must fall back to their defaults when one is refused. Each test makes its
 * own QTemporaryDir and LogCapture, while m_managers lives as long as the test object.
 */
#include "support/log_capture.h"
#include "vl_lib/com/managers.h"
#include "support/special_files.h"
#include "support/test_files.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/data_file.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

class TstDataFile : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void loadMissingLoadedFailed();
    void refusedContentIsSetAsideOnce();
    void writeIsAtomicAndFailureKeepsOldFile();
    void compactKeepsKeyOrder();
    void nestingDepth_data();
    void nestingDepth();
    void deeplyNestedDataFiles_data();
    void deeplyNestedDataFiles();
    void specialFilesAreRefused_data();
    void specialFilesAreRefused();
};

namespace {
// Returns an empty array when the file cannot be opened, so a missing copy never equals non-empty
// expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An object whose first member holds `levels` nested arrays and which has a member after
// it, so that the deep value is moved once more while the object is built.
QByteArray deepObject(int levels, const QByteArray &first = "deep")
{
    // For levels 3 and first "deep" this gives {"deep":[[[]]],"after":""}; with the object as one
    // level, deepObject(511) is 512 levels deep.
    return "{\"" + first + "\":" + QByteArray(levels, '[') + QByteArray(levels, ']') +
           ",\"after\":\"\"}";
}
} // namespace

void TstDataFile::loadMissingLoadedFailed()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("list.jsn");
    int applied = 0;
    // Throws VlError for anything but an array and otherwise adds the element count, so applied
    // reaching 3 shows load passed the parsed [1,2,3] through, and that the earlier Missing load
    // added nothing.
    auto apply = [&](const nlohmann::ordered_json &json) {
        if (!json.is_array())
            throw VlError("not a list");
        applied += int(json.size());
    };
    QCOMPARE(DataFile::load(path, apply), DataFile::LoadResult::Missing);

    DataFile::writeAtomic(path, "[1,2,3]");
    QCOMPARE(DataFile::load(path, apply), DataFile::LoadResult::Loaded);
    QCOMPARE(applied, 3);

    LogCapture log;
    // Truncated JSON fails to parse; the single MDATA line names the set-aside copy, called after
    // the file with ".unreadable-" appended.
    DataFile::writeAtomic(path, "[1,2,");
    QCOMPARE(DataFile::load(path, apply), DataFile::LoadResult::Failed);
    QCOMPARE(log.withTag("MDATA").size(), 1);
    QVERIFY(log.withTag("MDATA")[0].contains("list.jsn.unreadable-"));
}

void TstDataFile::refusedContentIsSetAsideOnce()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("c.jsn");
    DataFile::writeAtomic(path, "{\"a\":1}");
    LogCapture log;
    // Valid JSON that the callback rejects is handled like unparseable content: Failed, logged and
    // set aside.
    auto refuse = [](const nlohmann::ordered_json &) { throw VlError("wrong shape"); };
    QCOMPARE(DataFile::load(path, refuse), DataFile::LoadResult::Failed);
    QCOMPARE(DataFile::load(path, refuse), DataFile::LoadResult::Failed);
    // Two copies with distinct names: a second failure within the same second never
    // overwrites the first copy.
    const QStringList copies = QDir(tmp.path()).entryList({"c.jsn.unreadable-*"});
    QCOMPARE(copies.size(), 2);
    for (const QString &copy : copies)
        QCOMPARE(readAll(tmp.filePath(copy)), QByteArray("{\"a\":1}"));
    // The log line carries the message of the VlError thrown by the callback.
    QVERIFY(log.withTag("MDATA")[0].contains("wrong shape"));
}

void TstDataFile::writeIsAtomicAndFailureKeepsOldFile()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("d.jsn");
    DataFile::writeAtomic(path, "old");
    DataFile::writeAtomic(path, "new content");
    QCOMPARE(readAll(path), QByteArray("new content"));
    // After the overwrite only d.jsn remains, so no temporary file is left beside it.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"d.jsn"});

    // A folder standing where the temporary file would go makes the write fail.
    QVERIFY_THROWS_EXCEPTION(VlError, DataFile::writeAtomic(tmp.filePath("nodir/x.jsn"), "x"));
    // The target itself is now a directory, so writeAtomic must throw while d.jsn stays untouched.
    QVERIFY(QDir().mkdir(tmp.filePath("e.jsn")));
    QVERIFY_THROWS_EXCEPTION(VlError, DataFile::writeAtomic(tmp.filePath("e.jsn"), "x"));
    QCOMPARE(readAll(path), QByteArray("new content"));
}

void TstDataFile::compactKeepsKeyOrder()
{
    nlohmann::ordered_json json;
    json["z"] = 1;
    json["a"] = "文";
    json["m"] = nullptr;
    // Keys come out in insertion order z, a, m rather than sorted, with no spaces, and the
    // non-ASCII character kept as raw UTF-8 instead of escaped.
    QCOMPARE(DataFile::compact(json), QString::fromUtf8("{\"z\":1,\"a\":\"文\",\"m\":null}").toUtf8());
}

void TstDataFile::nestingDepth_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loaded");
    // The object counts as one level.
    QTest::newRow("512 levels") << deepObject(511) << true;
    // deepObject(512) is 513 levels, one past the limit; the rows below show the limit also holds
    // for bare arrays, nested objects and input that never closes.
    QTest::newRow("513 levels") << deepObject(512) << false;
    QTest::newRow("200000 levels") << deepObject(199999) << false;
    QTest::newRow("200000 bare arrays")
        << QByteArray(200000, '[') + QByteArray(200000, ']') << false;
    QTest::newRow("200000 objects")
        << QByteArray("{\"a\":").repeated(200000) + QByteArray(200000, '}') << false;
    QTest::newRow("deep and unclosed") << QByteArray(100000, '[') << false;
}

void TstDataFile::nestingDepth()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loaded);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("deep.jsn");
    QVERIFY(TestFiles::write(path, content));
    LogCapture log;
    bool applied = false;
    const auto result =
        DataFile::load(path, [&](const nlohmann::ordered_json &) { applied = true; });
    QCOMPARE(result, loaded ? DataFile::LoadResult::Loaded : DataFile::LoadResult::Failed);
    QCOMPARE(applied, loaded);
    // A loaded file logs nothing and a refused one logs exactly once.
    QCOMPARE(log.withTag("MDATA").size(), loaded ? 0 : 1);
    if (!loaded) {
        // Set aside whole, like any other unreadable file.
        const QStringList copies = TestFiles::setAside(path);
        QCOMPARE(copies.size(), 1);
        // The copy holds the original bytes, even for 200,000 levels or unclosed input.
        QCOMPARE(TestFiles::read(copies[0]), content);
    }
}

void TstDataFile::deeplyNestedDataFiles_data()
{
    // Each data file with a value nested 200,000 deep in an object that has more members:
    // refused, set aside, logged, and the program goes on with the defaults.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("config.jsn") << "config.jsn"
                                << "{\"fileLog\":" + deep + ",\"fileJsLog\":\"\"}";
    QTest::newRow("comList.jsn") << "comList.jsn"
                                 << "[{\"id\":" + deep + ",\"com\":\"x\"}]";
    QTest::newRow("autoReply.jsn") << "autoReply.jsn"
                                   << "[{\"name\":\"n\",\"list\":" + deep + ",\"x\":1}]";
    QTest::newRow("quckCmd.jsn") << "quckCmd.jsn"
                                 << "[{\"enable\":" + deep + ",\"name\":\"n\"}]";
}

void TstDataFile::deeplyNestedDataFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("mdata"));
    const QString path = tmp.filePath("mdata/" + name);
    QVERIFY(TestFiles::write(path, content));
    LogCapture log;
    MConfig &config = MConfig::instance();
    // All four loaders run in every row but only one file exists; the absent ones are Missing,
    // which logs nothing, so the single MDATA line must name the file of this row.
    config.doInit(tmp.path());
    AutoReplyManager replies;
    replies.doLoad();
    ComManager coms;
    coms.doLoad();
    QuickCmdManager cmds;
    cmds.doLoad();
    QCOMPARE(log.withTag("MDATA").size(), 1);
    QVERIFY2(log.withTag("MDATA")[0].contains(name), qPrintable(log.withTag("MDATA")[0].left(300)));
    QCOMPARE(TestFiles::setAside(path).size(), 1);
    // fileLog keeps its default built from the work path, because the refused config was never
    // applied.
    QCOMPARE(config.fileLog, tmp.path() + "/testLog/S_%S.log");
    QVERIFY(coms.coms.isEmpty());
    QVERIFY(replies.lists.isEmpty());
    // The quick commands still hold kMinSlots entries after their file is refused.
    QCOMPARE(cmds.cmds.size(), QuickCmdManager::kMinSlots);
}

void TstDataFile::specialFilesAreRefused_data()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("copied");
    // copied is true only for the oversized regular file; the FIFO, device and directory get no
    // set-aside copy.
    QTest::newRow("FIFO") << SpecialFile::Fifo << "is a FIFO, not a regular file" << false;
    QTest::newRow("device") << SpecialFile::Device << "is a character device, not a regular file"
                            << false;
    QTest::newRow("directory") << SpecialFile::Directory << "is a directory, not a regular file"
                               << false;
    QTest::newRow("over 16 MiB") << SpecialFile::Oversized << "is larger than 16 MiB" << true;
}

void TstDataFile::specialFilesAreRefused()
{
    // Read without blocking and only when regular and not too large; a file that cannot be
    // copied aside is not saved over in this run.
    QFETCH(SpecialFile, kind);
    QFETCH(QString, reason);
    QFETCH(bool, copied);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("special.jsn");
    std::unique_ptr<FifoGuard> fifo;
    QVERIFY(makeSpecialFile(kind, path, fifo));
    LogCapture log;
    bool applied = false;
    QCOMPARE(DataFile::load(path, [&](const nlohmann::ordered_json &) { applied = true; }),
             DataFile::LoadResult::Failed);
    QVERIFY(!fifo || !fifo->fired());
    QVERIFY(!applied);
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(reason), qPrintable(lines[0]));
    // Only the oversized file is copied aside; the others are held back, and their log line must
    // say they are not saved over.
    QCOMPARE(TestFiles::setAside(path).size(), copied ? 1 : 0);
    if (!copied)
        QVERIFY2(lines[0].contains("not saved over in this run"), qPrintable(lines[0]));

    // A save leaves a held-back file as it is, silently; a copied one is replaced.
    DataFile::writeAtomic(path, "[]");
    // The save adds no log line, whether the file was held back or replaced.
    QCOMPARE(log.withTag("MDATA").size(), 1);
    const QFileInfo after(path);
    // Each held-back path stays as makeSpecialFile left it: the device link still points at
    // /dev/zero and the directory and FIFO still stand, while only the oversized file now holds
    // [].
    if (kind == SpecialFile::Device)
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
    else if (kind == SpecialFile::Directory)
        QVERIFY(after.isDir());
    else if (kind == SpecialFile::Fifo)
        QVERIFY(!after.isFile() && after.exists());
    else
        QCOMPARE(TestFiles::read(path), QByteArray("[]"));
}

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TstDataFile)
#include "tst_data_file.moc"
