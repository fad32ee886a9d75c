// Quick commands: the slots, their file and the bytes a command sends.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/data_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

QByteArray command(int n, bool enable = true)
{
    return QStringLiteral(R"({"enable":%1,"name":"c%2","sendStr":"s%2","isHex":false,)"
                          R"("addReturn":true,"chk":"","chkBE":false,"chkFrom":0,"chkSkipEnd":0})")
        .arg(enable ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(n)
        .toUtf8();
}

QByteArray commands(int count)
{
    QByteArrayList parts;
    for (int n = 0; n < count; ++n)
        parts.append(command(n));
    return '[' + parts.join(',') + ']';
}

const QByteArray emptySlot =
    R"({"enable":false,"name":"","sendStr":"","isHex":false,"addReturn":false,"chk":"",)"
    R"("chkBE":false,"chkFrom":0,"chkSkipEnd":0})";

} // namespace

class TestQuickCmd : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void load_data();
    void load();
    void missingEnableLoadsAsEmptySlot();
    void refusedFile_data();
    void refusedFile();
    void saveWritesEverySlot();
    void loadsFromDataDirectory();
    void getActSend_data();
    void getActSend();
    void lineFeedOnceAndCacheReused();
    void copyAndResetRenewBytes();
};

void TestQuickCmd::load_data()
{
    QTest::addColumn<std::optional<QByteArray>>("content");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("slotCount");
    QTest::newRow("no file") << std::optional<QByteArray>() << 0 << 10;
    QTest::newRow("null") << std::optional<QByteArray>("null") << 0 << 10;
    QTest::newRow("empty array") << std::optional<QByteArray>("[]") << 0 << 10;
    QTest::newRow("3 commands") << std::optional<QByteArray>(commands(3)) << 3 << 10;
    QTest::newRow("10 commands") << std::optional<QByteArray>(commands(10)) << 10 << 10;
    QTest::newRow("12 commands") << std::optional<QByteArray>(commands(12)) << 12 << 12;
}

void TestQuickCmd::load()
{
    QFETCH(std::optional<QByteArray>, content);
    QFETCH(int, commands);
    QFETCH(int, slotCount);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quckCmd.jsn"));
    if (content)
        QVERIFY(TestFiles::write(path, *content));

    LogCapture log;
    QuickCmdManager manager;
    manager.doLoad(path);
    QCOMPARE(manager.cmds.size(), slotCount);
    for (int n = 0; n < slotCount; ++n) {
        const QuickCmd &cmd = *manager.cmds[n];
        if (n < commands) {
            QVERIFY(cmd.enable);
            QCOMPARE(cmd.name, QStringLiteral("c%1").arg(n));
            QCOMPARE(cmd.sendStr, QStringLiteral("s%1").arg(n));
            QVERIFY(cmd.addReturn && !cmd.isHex);
        } else {
            QCOMPARE(DataFile::compact(cmd.toJson()), emptySlot);
        }
    }
    QVERIFY(log.lines().isEmpty());
}

void TestQuickCmd::missingEnableLoadsAsEmptySlot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quckCmd.jsn"));
    QVERIFY(TestFiles::write(
        path, R"([{"name":"AT","sendStr":"AT+X","isHex":true,"addReturn":false},)"
              R"({"enable":null,"name":"n","sendStr":"","isHex":false,"addReturn":true}])"));
    QuickCmdManager manager;
    manager.doLoad(path);
    QCOMPARE(manager.cmds.size(), 10);
    const QuickCmd &first = *manager.cmds[0];
    QVERIFY(!first.enable);
    QCOMPARE(first.name, QStringLiteral("AT"));
    QCOMPARE(first.sendStr, QStringLiteral("AT+X"));
    QVERIFY(first.isHex);
    QVERIFY(!manager.cmds[1]->enable);
    QVERIFY(manager.cmds[1]->addReturn);
}

void TestQuickCmd::refusedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("name missing") << QByteArray(
        R"([{"enable":true,"sendStr":"a","isHex":false,"addReturn":false}])");
    QTest::newRow("isHex as text") << QByteArray(
        R"([{"enable":true,"name":"a","sendStr":"a","isHex":"no","addReturn":false}])");
    QTest::newRow("enable as number")
        << QByteArray(R"([{"enable":1,"name":"a","sendStr":"a","isHex":false,"addReturn":false}])");
    QTest::newRow("second bad") << QByteArray("[" + command(0) + R"(,{"enable":true}])");
    QTest::newRow("object") << command(0);
    QTest::newRow("broken") << QByteArray("[{");
}

void TestQuickCmd::refusedFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quckCmd.jsn"));
    QVERIFY(TestFiles::write(path, content));

    LogCapture log;
    QuickCmdManager manager;
    manager.doLoad(path);
    // Only empty slots, the file kept aside, one log line.
    QCOMPARE(manager.cmds.size(), 10);
    for (const auto &cmd : manager.cmds)
        QCOMPARE(DataFile::compact(cmd->toJson()), emptySlot);
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    const QStringList aside = TestFiles::setAside(path);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(TestFiles::read(aside[0]), content);
}

void TestQuickCmd::saveWritesEverySlot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quckCmd.jsn"));
    QuickCmdManager manager;
    manager.doLoad(path);
    manager.doSave(path);
    QByteArrayList empties;
    for (int n = 0; n < 10; ++n)
        empties.append(emptySlot);
    QCOMPARE(TestFiles::read(path), '[' + empties.join(',') + ']');

    // A round trip keeps the text exactly, key order included.
    const QByteArray twelve = commands(12);
    QVERIFY(TestFiles::write(path, twelve));
    QuickCmdManager again;
    again.doLoad(path);
    again.doSave(path);
    QCOMPARE(TestFiles::read(path), twelve);
}

void TestQuickCmd::loadsFromDataDirectory()
{
    QTemporaryDir dir;
    MConfig::instance().doInit(dir.path());
    QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("mdata/quckCmd.jsn")), commands(3)));
    QCOMPARE(QuickCmdManager::filePath(), dir.path() + QStringLiteral("/mdata/quckCmd.jsn"));
    QuickCmdManager manager;
    manager.doLoad();
    QCOMPARE(manager.cmds.size(), 10);
    QCOMPARE(manager.cmds[2]->name, QStringLiteral("c2"));
}

void TestQuickCmd::getActSend_data()
{
    QTest::addColumn<QString>("sendStr");
    QTest::addColumn<bool>("isHex");
    QTest::addColumn<bool>("addReturn");
    QTest::addColumn<QList<int>>("bytes");
    QTest::newRow("text with LF") << QStringLiteral("AT") << false << true
                                  << QList<int>{0x41, 0x54, 0x0A};
    QTest::newRow("hex") << QStringLiteral("01 02") << true << false << QList<int>{1, 2};
    QTest::newRow("hex with bad pieces")
        << QStringLiteral("zz 1ff -1") << true << false << QList<int>{255, 0};
    QTest::newRow("hex giving nothing, LF")
        << QStringLiteral("zz") << true << true << QList<int>{0x0A};
    QTest::newRow("empty") << QString() << false << false << QList<int>{};
    QTest::newRow("wide character")
        << QStringLiteral("\u4e2d") << false << false << QList<int>{0x4E2D};
}

void TestQuickCmd::getActSend()
{
    QFETCH(QString, sendStr);
    QFETCH(bool, isHex);
    QFETCH(bool, addReturn);
    QFETCH(QList<int>, bytes);
    QuickCmd cmd(true, QStringLiteral("n"), sendStr, isHex, addReturn);
    QCOMPARE(cmd.getActSend(), bytes);
    QCOMPARE(cmd.getActSend(), bytes);
}

void TestQuickCmd::lineFeedOnceAndCacheReused()
{
    QuickCmd cmd(true, QStringLiteral("AT"), QStringLiteral("AT"), false, true);
    QVERIFY(cmd.sendBytes().isEmpty());
    for (int n = 0; n < 3; ++n)
        QCOMPARE(cmd.getActSend(), (QList<int>{0x41, 0x54, 0x0A}));
    // The kept bytes never hold the line feed.
    QCOMPARE(cmd.sendBytes(), (QList<int>{0x41, 0x54}));
    const int *kept = cmd.sendBytes().constData();
    cmd.getActSend();
    QCOMPARE(cmd.sendBytes().constData(), kept);

    // A text changed in place is converted anew.
    cmd.sendStr = QStringLiteral("B");
    QCOMPARE(cmd.getActSend(), (QList<int>{0x42, 0x0A}));
    cmd.isHex = true;
    QCOMPARE(cmd.getActSend(), (QList<int>{0x0B, 0x0A}));
}

void TestQuickCmd::copyAndResetRenewBytes()
{
    QuickCmd slot;
    const QuickCmd source(false, QStringLiteral("go"), QStringLiteral("01 02"), true, false);
    slot.copy(source);
    QVERIFY(slot.enable); // filled, whatever the source says
    QCOMPARE(slot.name, QStringLiteral("go"));
    QCOMPARE(slot.getActSend(), (QList<int>{1, 2}));

    slot.copy(QuickCmd(true, QStringLiteral("go"), QStringLiteral("03"), true, true));
    QVERIFY(slot.sendBytes().isEmpty());
    QCOMPARE(slot.getActSend(), (QList<int>{3, 0x0A}));

    slot.reset();
    QVERIFY(slot.sendBytes().isEmpty());
    QCOMPARE(DataFile::compact(slot.toJson()), emptySlot);
    QVERIFY(slot.getActSend().isEmpty());
}

QTEST_GUILESS_MAIN(TestQuickCmd)
#include "tst_quick_cmd.moc"
