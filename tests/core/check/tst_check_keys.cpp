// The stored check settings: the send box's check ("chk", "chkBE", "chkFrom", "chkSkipEnd") and
// the receive check ("rchk", "rchkBE", "arChkOnly") of a comList.jsn entry, each quick
// command's check in quckCmd.jsn and each auto-reply rule's in autoReply.jsn. Files without them
// read as no check; the keys are written after the ones before them and read back unchanged; values
// of the wrong type refuse the record.

#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/entry/com_options.h"
#include "vl_lib/com/quick_cmd.h"
#include "vl_lib/vl_error.h"

#include <QFloat16> // complete, for QCOMPARE of JSON values
#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Checks how the check settings of a connection entry, a quick command and an auto-reply rule are
// read from JSON, written back and copied. Each test starts from a fixed record with no check
// keys, merges the row's change into it with update and reads it with fromJson; rows marked
// unreadable must throw VlError instead. A readable record is written with toJson and read again,
// and the second write must equal the first as text, which pins both the values and the key order.
// keysOf sees keys in insertion order only because Json is nlohmann's ordered_json. The metatype
// declaration lets FrameCheck be a QTest data column and be fetched with QTEST.
Q_DECLARE_METATYPE(FrameCheck)

// For QCOMPARE's message.
char *toString(const FrameCheck &check)
{
    // QCOMPARE finds this overload by argument lookup and prints both sides with it when two
    // FrameCheck values differ; the buffer comes from QTest::toString, which QTest deletes after
    // printing.
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4}")
                               .arg(check.algorithm)
                               .arg(check.bigEndian ? "high first" : "low first")
                               .arg(check.from)
                               .arg(check.skipEnd));
}

namespace {

// A comList.jsn entry with none of the text or check keys; entryKeysWrittenLast takes its key
// order as the order a rewrite must keep, and entryKeys relies on shex, rhex and showsend being
// true here.
const char *kEntry = R"({"id":"0123456789ab","com":"COM3","baud":9600,"db":8,"sb":1,"gap":50,
    "p":"None","shex":true,"sreturn":false,"sstr":"01 03","sloop":false,"sloopms":100,
    "sfile":false,"sfilename":"","rhex":true,"rtimeflag":false,"showsend":true,"rsave":false,
    "rfilename":"","aren":false,"arl":"","flow":0,"dtr":true,"rts":true,"reconn":true})";

// An auto-reply rule with no check keys; its keys, in this order, are the ones ruleKeys expects
// first in every written rule.
const char *kRule = R"({"matchType":0,"recvMatch":"01 03","recvMatchHex":true,"sendStr":"01 03 02",
    "sendHex":true,"sendReturn":false,"sendEcho":false,"sendScriptFile":null})";

// A quick command with no check keys; commandKeys expects these five keys first in the written
// form and this sendStr unchanged.
const char *kCommand =
    R"({"enable":true,"name":"read","sendStr":"01 03 00 00 00 0A","isHex":true,"addReturn":false})";

// Lists only the top-level keys, in the order items() yields them; with ordered_json that is the
// order they were inserted or parsed, so the result shows the order a writer produced.
QStringList keysOf(const Json &json)
{
    QStringList keys;
    for (const auto &item : json.items())
        keys.append(QString::fromStdString(item.key()));
    return keys;
}

} // namespace

class TestCheckKeys : public QObject {
    Q_OBJECT

private slots:
    void entryKeys_data();
    void entryKeys();
    void entryKeysWrittenLast();
    void commandKeys_data();
    void commandKeys();
    void commandCopyTakesCheck();
    void ruleKeys_data();
    void ruleKeys();
};

void TestCheckKeys::entryKeys_data()
{
    // update replaces any top-level key of the entry that the change also has, so "{}" leaves the
    // entry as an older file would have it.
    QTest::addColumn<QString>("change"); // merged into the entry
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("chk");
    QTest::addColumn<bool>("chkBE");
    QTest::addColumn<int>("chkFrom");
    QTest::addColumn<int>("chkSkipEnd");
    QTest::addColumn<QString>("rchk");
    QTest::addColumn<bool>("rchkBE");
    QTest::addColumn<bool>("arChkOnly");
    // Missing keys give the no-check defaults: empty algorithm name, low byte first, no bytes
    // skipped at either end, and the auto-reply flag off.
    QTest::newRow("older file") << "{}" << true << "" << false << 0 << 0 << "" << false << false;
    // A null value reads the same as a missing key rather than refusing the record.
    QTest::newRow("null keys") << R"({"chk":null,"chkBE":null,"chkFrom":null,"chkSkipEnd":null,
                                     "rchk":null,"rchkBE":null,"arChkOnly":null})"
                               << true << "" << false << 0 << 0 << "" << false << false;
    QTest::newRow("modbus both ways")
        << R"({"chk":"CRC-16/MODBUS","rchk":"CRC-16/MODBUS","arChkOnly":true})" << true
        << "CRC-16/MODBUS" << false << 0 << 0 << "CRC-16/MODBUS" << false << true;
    // The range is read back exactly as stored; nothing here checks it against a frame's length.
    QTest::newRow("range and order")
        << R"({"chk":"XOR8","chkBE":true,"chkFrom":1,"chkSkipEnd":2,"rchk":"CRC-32","rchkBE":true})"
        << true << "XOR8" << true << 1 << 2 << "CRC-32" << true << false;
    // A name this version does not know is kept (a send with it says so).
    QTest::newRow("unknown name") << R"({"chk":"CRC-64/XZ"})" << true << "CRC-64/XZ" << false << 0
                                  << 0 << "" << false << false;
    // From here on each row has one key of the wrong type, and the whole record is refused rather
    // than that key falling back to its default.
    QTest::newRow("number for chk")
        << R"({"chk":16})" << false << "" << false << 0 << 0 << "" << false << false;
    QTest::newRow("text for chkBE")
        << R"({"chkBE":"true"})" << false << "" << false << 0 << 0 << "" << false << false;
    // A fractional number is not taken as an integer, so 1.5 refuses the record instead of reading
    // as 1.
    QTest::newRow("fraction for chkFrom")
        << R"({"chkFrom":1.5})" << false << "" << false << 0 << 0 << "" << false << false;
    QTest::newRow("text for chkSkipEnd")
        << R"({"chkSkipEnd":"2"})" << false << "" << false << 0 << 0 << "" << false << false;
    QTest::newRow("number for rchkBE")
        << R"({"rchkBE":1})" << false << "" << false << 0 << 0 << "" << false << false;
    QTest::newRow("text for arChkOnly")
        << R"({"arChkOnly":"yes"})" << false << "" << false << 0 << 0 << "" << false << false;
}

void TestCheckKeys::entryKeys()
{
    QFETCH(QString, change);
    QFETCH(bool, readable);
    Json json = Json::parse(kEntry);
    json.update(Json::parse(change.toStdString()));
    if (!readable) {
        // For a refused record the expected columns are not looked at.
        QVERIFY_THROWS_EXCEPTION(VlError, ComOptions::fromJson(json));
        return;
    }
    const ComOptions options = ComOptions::fromJson(json);
    QTEST(options.sendCheck.algorithm, "chk");
    QTEST(options.sendCheck.bigEndian, "chkBE");
    QTEST(options.sendCheck.from, "chkFrom");
    QTEST(options.sendCheck.skipEnd, "chkSkipEnd");
    QTEST(options.recvCheck.algorithm, "rchk");
    QTEST(options.recvCheck.bigEndian, "rchkBE");
    QTEST(options.autoReplyCheckedOnly, "arChkOnly");
    // The other settings are untouched by the new keys.
    QVERIFY(options.sendHex && options.recvHex && options.showSend);
    // Written back and read again: the same.
    const Json written = options.toJson();
    QCOMPARE(ComOptions::fromJson(written).sendCheck, options.sendCheck);
    QCOMPARE(ComOptions::fromJson(written).recvCheck, options.recvCheck);
    // Writing what was read back must give the same text again, so a read neither adds, drops nor
    // reorders keys.
    QCOMPARE(written.dump(), ComOptions::fromJson(written).toJson().dump());
}

void TestCheckKeys::entryKeysWrittenLast()
{
    // A file from before the text and check keys keeps its keys in their order; the text keys
    // follow, then the check keys.
    const Json before = Json::parse(kEntry);
    ComOptions options = ComOptions::fromJson(before);
    // The braces fill algorithm, bigEndian, from and skipEnd in that order, the same order
    // toString prints.
    options.sendCheck = FrameCheck{QStringLiteral("CRC-16/XMODEM"), true, 2, 1};
    // Only the algorithm is given, so the rest keep their defaults; that is why rchkBE is written
    // as false below.
    options.recvCheck = FrameCheck{QStringLiteral("SUM8")};
    options.autoReplyCheckedOnly = true;
    const Json written = options.toJson();
    QStringList expected = keysOf(before);
    expected << "enc"
             << "ansi"
             << "ansistrip"
             << "ctrlvis"
             << "eol"
             << "chk"
             << "chkBE"
             << "chkFrom"
             << "chkSkipEnd"
             << "rchk"
             << "rchkBE"
             << "arChkOnly";
    QCOMPARE(keysOf(written), expected);
    // Every key of the older file comes back with the same value, compared as dumped JSON text.
    for (const auto &item : before.items())
        QCOMPARE(written[item.key()].dump(), item.value().dump());
    // Compared as Json values, so a number written as text or the other way round fails.
    QCOMPARE(written["chk"], Json("CRC-16/XMODEM"));
    QCOMPARE(written["chkBE"], Json(true));
    QCOMPARE(written["chkFrom"], Json(2));
    QCOMPARE(written["chkSkipEnd"], Json(1));
    QCOMPARE(written["rchk"], Json("SUM8"));
    QCOMPARE(written["rchkBE"], Json(false));
    QCOMPARE(written["arChkOnly"], Json(true));
}

void TestCheckKeys::commandKeys_data()
{
    QTest::addColumn<QString>("change"); // merged into the command
    QTest::addColumn<bool>("readable");
    QTest::addColumn<FrameCheck>("check");
    // FrameCheck{} is the no-check value that an older file or null keys give.
    QTest::newRow("older file") << "{}" << true << FrameCheck{};
    QTest::newRow("null keys") << R"({"chk":null,"chkBE":null,"chkFrom":null,"chkSkipEnd":null})"
                               << true << FrameCheck{};
    QTest::newRow("modbus") << R"({"chk":"CRC-16/MODBUS"})" << true << FrameCheck{"CRC-16/MODBUS"};
    QTest::newRow("range and order")
        << R"({"chk":"CRC-16/XMODEM","chkBE":true,"chkFrom":1,"chkSkipEnd":1})" << true
        << FrameCheck{"CRC-16/XMODEM", true, 1, 1};
    QTest::newRow("number for chk") << R"({"chk":1})" << false << FrameCheck{};
    QTest::newRow("number for chkBE") << R"({"chkBE":0})" << false << FrameCheck{};
    QTest::newRow("text for chkFrom") << R"({"chkFrom":"1"})" << false << FrameCheck{};
    QTest::newRow("fraction for chkSkipEnd") << R"({"chkSkipEnd":0.5})" << false << FrameCheck{};
}

void TestCheckKeys::commandKeys()
{
    QFETCH(QString, change);
    QFETCH(bool, readable);
    Json json = Json::parse(kCommand);
    json.update(Json::parse(change.toStdString()));
    if (!readable) {
        QVERIFY_THROWS_EXCEPTION(VlError, QuickCmd::fromJson(json));
        return;
    }
    const QuickCmd cmd = QuickCmd::fromJson(json);
    QTEST(cmd.check, "check");
    QCOMPARE(cmd.sendStr, QStringLiteral("01 03 00 00 00 0A"));
    const Json written = cmd.toJson();
    // A command writes all four check keys even when no check is set, unlike a rule.
    QCOMPARE(keysOf(written), (QStringList{"enable", "name", "sendStr", "isHex", "addReturn", "chk",
                                           "chkBE", "chkFrom", "chkSkipEnd"}));
    QCOMPARE(QuickCmd::fromJson(written).check, cmd.check);
    QCOMPARE(QuickCmd::fromJson(written).toJson().dump(), written.dump());
}

void TestCheckKeys::commandCopyTakesCheck()
{
    QuickCmd slot;
    // The source is built with false as its first argument, yet the test expects the slot's enable
    // to stay true after copy while the check is carried over.
    slot.copy(QuickCmd(false, QStringLiteral("r"), QStringLiteral("01"), true, false,
                       FrameCheck{QStringLiteral("CRC-32"), true, 1, 0}));
    QVERIFY(slot.enable);
    QCOMPARE(slot.check, (FrameCheck{QStringLiteral("CRC-32"), true, 1, 0}));
    // reset brings the check back to FrameCheck{}.
    slot.reset();
    QCOMPARE(slot.check, FrameCheck{});
}

void TestCheckKeys::ruleKeys_data()
{
    // Rules take the same rows as commands, since both carry the same four send-side keys; calling
    // commandKeys_data here fills ruleKeys' data table.
    commandKeys_data();
}

void TestCheckKeys::ruleKeys()
{
    QFETCH(QString, change);
    QFETCH(bool, readable);
    Json json = Json::parse(kRule);
    json.update(Json::parse(change.toStdString()));
    if (!readable) {
        QVERIFY_THROWS_EXCEPTION(VlError, AutoReply::fromJson(json));
        return;
    }
    const auto rule = AutoReply::fromJson(json);
    QTEST(rule->check(), "check");
    QCOMPARE(rule->sendStr(), QStringLiteral("01 03 02"));
    const Json written = rule->toJson();
    // The check keys follow the others; a rule without a check is written as before them.
    QStringList keys{"matchType", "recvMatch",  "recvMatchHex", "sendStr",
                     "sendHex",   "sendReturn", "sendEcho",     "sendScriptFile"};
    // Only a rule whose check is set writes the four check keys, so a rule without one writes just
    // the keys of kRule.
    if (rule->check().isSet())
        keys << "chk"
             << "chkBE"
             << "chkFrom"
             << "chkSkipEnd";
    QCOMPARE(keysOf(written), keys);
    QCOMPARE(AutoReply::fromJson(written)->check(), rule->check());
    QCOMPARE(AutoReply::fromJson(written)->toJson().dump(), written.dump());
    // A copy of the rule (the list editor's working copy) takes the check along.
    QCOMPARE(AutoReply::from(*rule)->check(), rule->check());
    AutoReply other;
    other.copy(*rule);
    QCOMPARE(other.check(), rule->check());
}

QTEST_APPLESS_MAIN(TestCheckKeys)
#include "tst_check_keys.moc"
