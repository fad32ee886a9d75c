// Auto-reply rules and lists: match table, plain replies, JSON form, list operations.

#include "support/fake_reply_host.h"
#include "support/log_capture.h"
#include "support/test_files.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/data_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using Replies = QList<QList<int>>;

namespace {

std::shared_ptr<AutoReply> rule(int type, std::optional<QString> match, const QString &reply,
                                bool matchHex = false)
{
    return std::make_shared<AutoReply>(
        AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(type),
                          .recvMatch = std::move(match),
                          .recvMatchHex = matchHex,
                          .sendStr = reply});
}

// Two rules covering every field: texts present and absent, all flags set and clear.
const QByteArray sampleFile =
    R"([{"name":"list A","autoReply":[)"
    R"({"matchType":1,"recvMatch":"01 02","recvMatchHex":true,"sendStr":"OK","sendHex":false,)"
    R"("sendReturn":true,"sendEcho":false,"sendScriptFile":null},)"
    R"({"matchType":4,"recvMatch":null,"recvMatchHex":false,"sendStr":null,"sendHex":true,)"
    R"("sendReturn":false,"sendEcho":true,"sendScriptFile":"/tmp/rule.js"}]},)"
    R"({"name":"空","autoReply":[]}])";

} // namespace

class TestAutoReply : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void matchTable_data();
    void matchTable();
    void emptyMatchDataAnswersEveryFrame();
    void matchDataNeverAnswersForAnyInputAndScript();
    void everyMatchingRuleAnswersInOrder();
    void plainReply_data();
    void plainReply();
    void matchBytesFollowTextAndHexFlag();
    void labels();
    void ruleJsonKeepsKeyOrder();
    void missingSendEchoReadsFalse();
    void fileRoundTrip();
    void refusedFile_data();
    void refusedFile();
    void emptyAndMissingFiles();
    void loadsFromDataDirectory();
    void addRefusesDuplicateName();
    void findAndDeleteByName();
    void delIgnoresIndexOutOfRange();
    void copySharesRulesFromIsDeep();
    void ruleCopyAndFrom();
};

void TestAutoReply::matchTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("match");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("answers");

    struct Case {
        int type;
        const char *frame;
        bool answers;
    };
    const Case cases[] = {
        {0, "AB", true},   {0, "ABC", false}, {0, "xAB", false}, {0, "A", false},  {1, "AB", true},
        {1, "ABC", true},  {1, "xAB", false}, {1, "A", false},   {2, "xAB", true}, {2, "AB", true},
        {2, "ABx", false}, {2, "A", false},   {3, "xABy", true}, {3, "ABx", true}, {3, "AB", true},
        {3, "A", false},   {3, "AxB", false}, {3, "BA", false},
    };
    for (const Case &c : cases)
        QTest::addRow("type %d, AB in %s", c.type, c.frame)
            << c.type << QStringLiteral("AB") << false << QByteArray(c.frame) << c.answers;

    // Hex match data against raw bytes, including bytes above 0x7f.
    QTest::newRow("hex exact") << 0 << QStringLiteral("01 ff") << true << QByteArray("\x01\xff", 2)
                               << true;
    QTest::newRow("hex tail with bad piece skipped")
        << 2 << QStringLiteral("zz 80") << true << QByteArray("\x01\x80", 2) << true;
    QTest::newRow("hex head differs")
        << 1 << QStringLiteral("02") << true << QByteArray("\x01\x02", 2) << false;
    // Plain text compares character codes: U+00FF equals the byte ff, U+4E2D never matches.
    QTest::newRow("latin-1 character equals byte")
        << 0 << QStringLiteral("\u00ff") << false << QByteArray("\xff", 1) << true;
    QTest::newRow("wide character never matches")
        << 3 << QStringLiteral("\u4e2d") << false << QByteArray("\x4e\x2d\x2d", 3) << false;
    QTest::newRow("frame with zero byte")
        << 3 << QStringLiteral("00 41") << true << QByteArray("x\0A", 3) << true;
}

void TestAutoReply::matchTable()
{
    QFETCH(int, type);
    QFETCH(QString, match);
    QFETCH(bool, hex);
    QFETCH(QByteArray, frame);
    QFETCH(bool, answers);

    FakeReplyHost host;
    AutoReplyList list(QStringLiteral("t"), {rule(type, match, QStringLiteral("ok"), hex)});
    const Replies replies = list.didRecved(frame, host);
    QCOMPARE(replies, answers ? Replies({{'o', 'k'}}) : Replies());
}

void TestAutoReply::emptyMatchDataAnswersEveryFrame()
{
    FakeReplyHost host;
    for (const int type : {0, 1, 2, 3, 10, 7}) {
        for (const std::optional<QString> &match :
             {std::optional<QString>(QString()), std::optional<QString>()}) {
            AutoReply r(AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(type),
                                          .recvMatch = match,
                                          .sendStr = QStringLiteral("R")});
            for (const QByteArray &frame : {QByteArray("A"), QByteArray("xyz\0", 4)})
                QCOMPARE(r.didRecved(frame, host), QList<int>{'R'});
        }
    }
    // Hex match text that yields no bytes counts as empty match data.
    AutoReply junk(AutoReply::Fields{
        .recvMatch = QStringLiteral("zz"), .recvMatchHex = true, .sendStr = QStringLiteral("R")});
    QCOMPARE(junk.didRecved("anything", host), QList<int>{'R'});
}

void TestAutoReply::matchDataNeverAnswersForAnyInputAndScript()
{
    FakeReplyHost host;
    for (const int type : {4, 10, 5, -1}) {
        AutoReply r(AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(type),
                                      .recvMatch = QStringLiteral("A"),
                                      .sendStr = QStringLiteral("R")});
        QVERIFY(r.didRecved("A", host).isEmpty());
        QVERIFY(r.didRecved("AAA", host).isEmpty());
    }
    // A script rule without a script gives no reply at all.
    AutoReply script(AutoReply::Fields{.matchType = AutoReply::MatchType::Script,
                                       .recvMatch = {},
                                       .sendStr = QStringLiteral("R")});
    QVERIFY(script.didRecved("A", host).isEmpty());
    QVERIFY(!host.vars.has_value());
}

void TestAutoReply::everyMatchingRuleAnswersInOrder()
{
    FakeReplyHost host;
    AutoReplyList list(
        QStringLiteral("t"),
        {rule(1, QStringLiteral("A"), QStringLiteral("1")),
         rule(0, QStringLiteral("B"), QStringLiteral("2")),
         rule(3, QStringLiteral("B"), QStringLiteral("3")),
         std::make_shared<AutoReply>(AutoReply::Fields{
             .matchType = AutoReply::MatchType::Any}), // matches, but has nothing to send
         rule(10, {}, QStringLiteral("4"))});
    QCOMPARE(list.didRecved("AB", host), (Replies{{'1'}, {'3'}, {'4'}}));
    QCOMPARE(list.didRecved("B", host), (Replies{{'2'}, {'3'}, {'4'}}));
    QCOMPARE(list.didRecved("C", host), (Replies{{'4'}}));
}

void TestAutoReply::plainReply_data()
{
    QTest::addColumn<std::optional<QString>>("sendStr");
    QTest::addColumn<bool>("sendHex");
    QTest::addColumn<bool>("sendReturn");
    QTest::addColumn<bool>("sendEcho");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<int>>("reply");

    const QByteArray frame("\x01\xfe\x41", 3);
    QTest::newRow("text") << std::optional<QString>(QStringLiteral("OK")) << false << false << false
                          << frame << QList<int>{'O', 'K'};
    QTest::newRow("text with CR") << std::optional<QString>(QStringLiteral("OK")) << false << true
                                  << false << frame << QList<int>{'O', 'K', 0x0D};
    QTest::newRow("hex with CR, bad pieces skipped")
        << std::optional<QString>(QStringLiteral("01 zz 0x10 100 -5")) << true << true << false
        << frame << QList<int>{1, 255, 0, 0x0D};
    QTest::newRow("empty text with CR")
        << std::optional<QString>(QString()) << false << true << false << frame << QList<int>{0x0D};
    QTest::newRow("empty text") << std::optional<QString>(QString()) << false << false << false
                                << frame << QList<int>{};
    QTest::newRow("absent text with CR")
        << std::optional<QString>() << false << true << false << frame << QList<int>{};
    QTest::newRow("wide character kept whole")
        << std::optional<QString>(QStringLiteral("\u4e2d")) << false << false << false << frame
        << QList<int>{0x4E2D};
    QTest::newRow("echo without CR") << std::optional<QString>(QStringLiteral("OK")) << false
                                     << true << true << frame << QList<int>{1, 0xfe, 0x41};
    QTest::newRow("echo of absent text")
        << std::optional<QString>() << true << false << true << frame << QList<int>{1, 0xfe, 0x41};
}

void TestAutoReply::plainReply()
{
    QFETCH(std::optional<QString>, sendStr);
    QFETCH(bool, sendHex);
    QFETCH(bool, sendReturn);
    QFETCH(bool, sendEcho);
    QFETCH(QByteArray, frame);
    QFETCH(QList<int>, reply);

    FakeReplyHost host;
    AutoReplyList list(
        QStringLiteral("t"),
        {std::make_shared<AutoReply>(AutoReply::Fields{.matchType = AutoReply::MatchType::Contains,
                                                       .recvMatch = QStringLiteral("01"),
                                                       .recvMatchHex = true,
                                                       .sendStr = sendStr,
                                                       .sendHex = sendHex,
                                                       .sendReturn = sendReturn,
                                                       .sendEcho = sendEcho})});
    QCOMPARE(list.didRecved(frame, host), reply.isEmpty() ? Replies{} : Replies{reply});
    QCOMPARE(list.autoReply[0]->getActSendNotScript(frame), reply);
}

void TestAutoReply::matchBytesFollowTextAndHexFlag()
{
    AutoReply r(AutoReply::Fields{.recvMatch = QStringLiteral("AB")});
    QCOMPARE(r.recvMatchBytes(), std::optional<QList<int>>(QList<int>{65, 66}));
    r.setRecvMatchHex(true);
    QCOMPARE(r.recvMatchBytes(), std::optional<QList<int>>(QList<int>{0xAB}));
    r.setRecvMatch(QStringLiteral("01 02"));
    QCOMPARE(r.recvMatchBytes(), std::optional<QList<int>>(QList<int>{1, 2}));
    r.setRecvMatchHex(false);
    QCOMPARE(r.recvMatchBytes(), std::optional<QList<int>>(QList<int>{'0', '1', ' ', '0', '2'}));

    AutoReply none(AutoReply::Fields{.recvMatchHex = true});
    QVERIFY(!none.recvMatchBytes());
    none.setRecvMatchHex(false);
    none.setRecvMatchHex(true);
    QVERIFY(!none.recvMatchBytes());
    QCOMPARE(AutoReply(AutoReply::Fields{.recvMatch = QStringLiteral("01"), .recvMatchHex = true})
                 .recvMatchBytes(),
             std::optional<QList<int>>(QList<int>{1}));
}

void TestAutoReply::labels()
{
    const QStringList labels = AutoReply::matchTypeLabels();
    QCOMPARE(labels, (QStringList{QStringLiteral("完全匹配"), QStringLiteral("包头匹配"),
                                  QStringLiteral("包尾匹配"), QStringLiteral("包含数据"),
                                  QStringLiteral("JS脚本"), QStringLiteral("任意输入")}));
    const QList<int> types{0, 1, 2, 3, 4, 10};
    AutoReply r;
    for (int i = 0; i < labels.size(); ++i) {
        r.smatchType(labels[i]);
        QCOMPARE(static_cast<int>(r.matchType()), types[i]);
        QCOMPARE(r.smatchLabel(), labels[i]);
    }
    r.smatchType(QStringLiteral("something else"));
    QCOMPARE(static_cast<int>(r.matchType()), 10);
    QCOMPARE(AutoReply::labelOf(static_cast<AutoReply::MatchType>(7)), QStringLiteral("任意输入"));
    QCOMPARE(AutoReply::labelOf(static_cast<AutoReply::MatchType>(-1)), QStringLiteral("任意输入"));
}

void TestAutoReply::ruleJsonKeepsKeyOrder()
{
    const auto json = nlohmann::ordered_json::parse(sampleFile.toStdString());
    for (const auto &element : json) {
        const auto list = AutoReplyList::fromJson(element);
        QCOMPARE(DataFile::compact(list->toJson()),
                 DataFile::compact(nlohmann::ordered_json(element)));
    }
    const auto first = AutoReplyList::fromJson(json[0]);
    QCOMPARE(first->name, QStringLiteral("list A"));
    QCOMPARE(first->autoReply.size(), 2);
    const AutoReply &r = *first->autoReply[1];
    QVERIFY(!r.recvMatch() && !r.sendStr() && !r.recvMatchBytes());
    QCOMPARE(r.sendScriptFile(), std::optional<QString>(QStringLiteral("/tmp/rule.js")));
    QCOMPARE(first->autoReply[0]->recvMatchBytes(), std::optional<QList<int>>(QList<int>{1, 2}));

    // A fresh rule writes every key, absent texts as null.
    QCOMPARE(DataFile::compact(AutoReply().toJson()),
             QByteArray(R"({"matchType":0,"recvMatch":null,"recvMatchHex":false,"sendStr":null,)"
                        R"("sendHex":false,"sendReturn":false,"sendEcho":false,)"
                        R"("sendScriptFile":null})"));
}

void TestAutoReply::missingSendEchoReadsFalse()
{
    for (const char *echo : {"", R"(,"sendEcho":null)"}) {
        const std::string text = std::string(R"({"matchType":2,"recvMatchHex":false,)") +
                                 R"("sendHex":false,"sendReturn":true)" + echo + "}";
        const auto r = AutoReply::fromJson(nlohmann::ordered_json::parse(text));
        QVERIFY(!r->sendEcho());
        QCOMPARE(DataFile::compact(r->toJson()),
                 QByteArray(R"({"matchType":2,"recvMatch":null,"recvMatchHex":false,)"
                            R"("sendStr":null,"sendHex":false,"sendReturn":true,)"
                            R"("sendEcho":false,"sendScriptFile":null})"));
    }
}

void TestAutoReply::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autoReply.jsn"));
    QVERIFY(TestFiles::write(path, sampleFile));

    AutoReplyManager manager;
    manager.lists.append(std::make_shared<AutoReplyList>(QStringLiteral("before")));
    manager.doLoad(path);
    QCOMPARE(manager.lists.size(), 3);
    QCOMPARE(manager.lists[0]->name, QStringLiteral("before"));
    QCOMPARE(manager.lists[2]->name, QStringLiteral("空"));

    manager.lists.removeFirst();
    manager.doSave(path);
    QCOMPARE(TestFiles::read(path), sampleFile);
}

void TestAutoReply::refusedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = R"("recvMatchHex":false,"sendHex":false,"sendReturn":false)";
    QTest::newRow("fractional matchType")
        << QByteArray(R"([{"name":"a","autoReply":[{"matchType":1.5,)" + good + "}]}]");
    QTest::newRow("matchType written as real")
        << QByteArray(R"([{"name":"a","autoReply":[{"matchType":1.0,)" + good + "}]}]");
    QTest::newRow("matchType as text")
        << QByteArray(R"([{"name":"a","autoReply":[{"matchType":"1",)" + good + "}]}]");
    QTest::newRow("missing flag") << QByteArray(
        R"([{"name":"a","autoReply":[{"matchType":1,"recvMatchHex":false,"sendHex":false}]}])");
    QTest::newRow("flag as number") << QByteArray(
        R"([{"name":"a","autoReply":[{"matchType":1,"recvMatchHex":0,"sendHex":false,)"
        R"("sendReturn":false}]}])");
    QTest::newRow("sendEcho as text") << QByteArray(R"([{"name":"a","autoReply":[{"matchType":1,)" +
                                                    good + R"(,"sendEcho":"no"}]}])");
    QTest::newRow("recvMatch as number")
        << QByteArray(R"([{"name":"a","autoReply":[{"matchType":1,"recvMatch":5,)" + good + "}]}]");
    QTest::newRow("name missing") << QByteArray(R"([{"autoReply":[]}])");
    QTest::newRow("autoReply not an array") << QByteArray(R"([{"name":"a","autoReply":{}}])");
    QTest::newRow("second list bad")
        << QByteArray(R"([{"name":"a","autoReply":[]},{"name":1,"autoReply":[]}])");
    QTest::newRow("object instead of array") << QByteArray(R"({"name":"a","autoReply":[]})");
    QTest::newRow("not JSON") << QByteArray("[{\"name\":");
}

void TestAutoReply::refusedFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autoReply.jsn"));
    QVERIFY(TestFiles::write(path, content));

    LogCapture log;
    AutoReplyManager manager;
    manager.doLoad(path);
    QVERIFY(manager.lists.isEmpty());
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 1);
    const QStringList aside = TestFiles::setAside(path);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(TestFiles::read(aside[0]), content);
}

void TestAutoReply::emptyAndMissingFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autoReply.jsn"));
    LogCapture log;
    AutoReplyManager manager;
    manager.doLoad(path); // missing: silently nothing
    QVERIFY(manager.lists.isEmpty());

    for (const QByteArray &content : {QByteArray("[]"), QByteArray("null")}) {
        QVERIFY(TestFiles::write(path, content));
        QTest::ignoreMessage(QtDebugMsg, "file not exits!!");
        manager.doLoad(path);
        QVERIFY(manager.lists.isEmpty());
    }
    QVERIFY(log.lines().isEmpty());

    // Saving no lists writes an empty array.
    manager.doSave(path);
    QCOMPARE(TestFiles::read(path), QByteArray("[]"));
}

void TestAutoReply::loadsFromDataDirectory()
{
    QTemporaryDir dir;
    MConfig::instance().doInit(dir.path());
    QCOMPARE(AutoReplyManager::filePath(), dir.path() + QStringLiteral("/mdata/autoReply.jsn"));
    QVERIFY(TestFiles::write(AutoReplyManager::filePath(), sampleFile));
    AutoReplyManager manager;
    manager.doLoad();
    QCOMPARE(manager.lists.size(), 2);
    manager.lists.removeLast();
    manager.doSave();
    AutoReplyManager again;
    again.doLoad();
    QCOMPARE(again.lists.size(), 1);
    QCOMPARE(again.lists[0]->name, QStringLiteral("list A"));
    TestFiles::waitForSaves(); // before the folder goes
}

void TestAutoReply::addRefusesDuplicateName()
{
    AutoReplyManager manager;
    QCOMPARE(manager.add(std::make_shared<AutoReplyList>(QStringLiteral("Name"))), std::nullopt);
    const auto refused = manager.add(std::make_shared<AutoReplyList>(QStringLiteral("Name")));
    QCOMPARE(refused, std::optional<QString>(QStringLiteral("名称重复!")));
    QCOMPARE(manager.lists.size(), 1);
    QCOMPARE(manager.add(std::make_shared<AutoReplyList>(QStringLiteral("name"))), std::nullopt);
    QCOMPARE(manager.lists.size(), 2);
}

void TestAutoReply::findAndDeleteByName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autoReply.jsn"));
    // The file may hold the same name twice; the first one is found and deleted first.
    QVERIFY(TestFiles::write(path,
                             R"([{"name":"d","autoReply":[]},{"name":"x","autoReply":[]},)"
                             R"({"name":"d","autoReply":[{"matchType":10,"recvMatchHex":false,)"
                             R"("sendStr":"R","sendHex":false,"sendReturn":false}]}])"));
    AutoReplyManager manager;
    manager.doLoad(path);
    QCOMPARE(manager.lists.size(), 3);

    const auto first = manager.findByName(QStringLiteral("d"));
    QCOMPARE(first, manager.lists[0]);
    QCOMPARE(manager.findByName(QStringLiteral("D")), nullptr);

    manager.delByName(QStringLiteral("d"));
    QCOMPARE(manager.lists.size(), 2);
    const auto second = manager.findByName(QStringLiteral("d"));
    QCOMPARE(second, manager.lists[1]);

    // A holder of a deleted list keeps a working list.
    manager.delByName(QStringLiteral("d"));
    manager.delByName(QStringLiteral("nothing"));
    QCOMPARE(manager.lists.size(), 1);
    QCOMPARE(manager.findByName(QStringLiteral("d")), nullptr);
    FakeReplyHost host;
    QCOMPARE(second->didRecved("q", host), Replies{{'R'}});
    QCOMPARE(first->name, QStringLiteral("d"));
}

void TestAutoReply::delIgnoresIndexOutOfRange()
{
    AutoReplyList list(QStringLiteral("l"),
                       {rule(0, {}, QStringLiteral("a")), rule(0, {}, QStringLiteral("b"))});
    list.del(-1);
    list.del(2);
    QCOMPARE(list.autoReply.size(), 2);
    list.del(0);
    QCOMPARE(list.autoReply.size(), 1);
    QCOMPARE(list.autoReply[0]->sendStr(), std::optional<QString>(QStringLiteral("b")));
}

void TestAutoReply::copySharesRulesFromIsDeep()
{
    AutoReplyList source(QStringLiteral("src"),
                         {rule(0, {}, QStringLiteral("a")), rule(0, {}, QStringLiteral("b"))});
    AutoReplyList target(QStringLiteral("old"), {rule(0, {}, QStringLiteral("z"))});
    target.copy(source);
    QCOMPARE(target.name, QStringLiteral("src"));
    QCOMPARE(target.autoReply.size(), 2);

    source.del(0);
    QCOMPARE(target.autoReply.size(), 2); // the list itself is not shared
    source.autoReply[0]->setSendStr(QStringLiteral("changed"));
    QCOMPARE(target.autoReply[1]->sendStr(), std::optional<QString>(QStringLiteral("changed")));

    const auto deep = AutoReplyList::from(target);
    QCOMPARE(deep->name, QStringLiteral("src"));
    QCOMPARE(deep->autoReply.size(), 2);
    QVERIFY(deep->autoReply[0] != target.autoReply[0]);
    deep->autoReply[1]->setSendStr(QStringLiteral("deep"));
    QCOMPARE(target.autoReply[1]->sendStr(), std::optional<QString>(QStringLiteral("changed")));
}

void TestAutoReply::ruleCopyAndFrom()
{
    const AutoReply source(AutoReply::Fields{.matchType = AutoReply::MatchType::Contains,
                                             .recvMatch = QStringLiteral("0a"),
                                             .recvMatchHex = true,
                                             .sendStr = QStringLiteral("x"),
                                             .sendHex = true,
                                             .sendReturn = true,
                                             .sendEcho = true,
                                             .sendScriptFile = QStringLiteral("/a.js")});
    AutoReply target(AutoReply::Fields{.recvMatch = QStringLiteral("other")});
    target.copy(source);
    QCOMPARE(DataFile::compact(target.toJson()), DataFile::compact(source.toJson()));
    QCOMPARE(target.recvMatchBytes(), std::optional<QList<int>>(QList<int>{10}));

    const auto copied = AutoReply::from(source);
    QCOMPARE(DataFile::compact(copied->toJson()), DataFile::compact(source.toJson()));
    QCOMPARE(copied->recvMatchBytes(), source.recvMatchBytes());
    QCOMPARE(copied->jsRuntime(), nullptr);
}

QTEST_GUILESS_MAIN(TestAutoReply)
#include "tst_auto_reply.moc"
