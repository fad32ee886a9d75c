#include "support/log_capture.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/data_file.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QFile>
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
};

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TstDataFile::loadMissingLoadedFailed()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("list.jsn");
    int applied = 0;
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
    auto refuse = [](const nlohmann::ordered_json &) { throw VlError("wrong shape"); };
    QCOMPARE(DataFile::load(path, refuse), DataFile::LoadResult::Failed);
    QCOMPARE(DataFile::load(path, refuse), DataFile::LoadResult::Failed);
    // Two copies with distinct names: a second failure within the same second never
    // overwrites the first copy.
    const QStringList copies = QDir(tmp.path()).entryList({"c.jsn.unreadable-*"});
    QCOMPARE(copies.size(), 2);
    for (const QString &copy : copies)
        QCOMPARE(readAll(tmp.filePath(copy)), QByteArray("{\"a\":1}"));
    QVERIFY(log.withTag("MDATA")[0].contains("wrong shape"));
}

void TstDataFile::writeIsAtomicAndFailureKeepsOldFile()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("d.jsn");
    DataFile::writeAtomic(path, "old");
    DataFile::writeAtomic(path, "new content");
    QCOMPARE(readAll(path), QByteArray("new content"));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"d.jsn"});

    // A folder standing where the temporary file would go makes the write fail.
    QVERIFY_THROWS_EXCEPTION(VlError, DataFile::writeAtomic(tmp.filePath("nodir/x.jsn"), "x"));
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
    QCOMPARE(DataFile::compact(json), QString::fromUtf8("{\"z\":1,\"a\":\"文\",\"m\":null}").toUtf8());
}

QTEST_GUILESS_MAIN(TstDataFile)
#include "tst_data_file.moc"
