// Port entries without a port: JSON form, copies, display lines, the receive-text cap,
// sends while closed, the repeat rule, and the port list with its file and activity timer.

#include "support/bus_recorder.h"
#include "support/log_capture.h"
#include "support/script_files.h"
#include "support/test_files.h"
#include "support/test_timers.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/display_line.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/data_file.h"

#include <QDir>
#include <QFile>
#include <QFloat16> // complete, for QCOMPARE of JSON values
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// The members that Com::fromJson needs. The fromJsonCases rows show that dropping "com" or
// "sloopms", or setting any of them to null, makes the read throw. Optional keys such as gap, arl
// and id are left out, so the tests can check their defaults.
const char *requiredOnly = R"({"com":"COM3","baud":9600,"db":8,"sb":1,"p":"None","shex":false,
    "sreturn":false,"sloop":false,"sloopms":100,"sfile":false,"sfilename":"","rhex":false,
    "rtimeflag":false,"rsave":false,"rfilename":""})";

// Parses the text again on each call, so each test gets its own copy to update or erase without
// touching other tests.
Json required()
{
    return Json::parse(requiredOnly);
}

// Waits for pending saves before opening, so the read sees what the code under test has just
// written. A file that cannot be opened reads as an empty array, so a missing file compares equal
// to QByteArray().
QByteArray readFile(const QString &path)
{
    TestFiles::waitForSaves();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits for pending saves first, so a late save cannot land after this content. Truncate replaces
// whatever an earlier test left. A failed QVERIFY here returns only from this helper, but the
// failure is still recorded against the running test.
void writeFile(const QString &path, const QByteArray &content)
{
    TestFiles::waitForSaves();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Matches a clock time with milliseconds, such as 12:34:56.789. Used for the time tags in display
// lines and in the script log's line prefix.
const QString timePattern = QStringLiteral(R"(\d\d:\d\d:\d\d\.\d\d\d)");

// What the port list hands its entries: the lists of the auto-reply manager, the script
// logs of the settings.
ComServices services()
{
    return ComManager::instance().services();
}

} // namespace

// A Qt Test class. Its private slots run in declaration order: initTestCase once, then init before
// every test function, and each *_data slot feeds the rows of the function of the same name.
class TestCom : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private:
    // Deleted with the test object. It is the work path for every test, so data files, receive
    // files and script logs never touch a real configuration.
    QTemporaryDir m_dir;

private slots:
    // The rest of the file depends on what runs here. The mdata folder is where loadFiles looks
    // for comList.jsn and its set-aside copies. The %S in the log pattern becomes the port name's
    // last path part, so "/dev/ttyS9" gives jsLog_ttyS9.log. The "answers" list is the one that
    // autoReplyChoice and saveAndLoadRoundTrip expect services() to offer.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("mdata")));
        MConfig::instance().workPath = m_dir.path();
        MConfig::instance().fileJsLog = m_dir.path() + QStringLiteral("/js/jsLog_%S.log");
        AutoReplyManager::instance().lists.append(
            std::make_shared<AutoReplyList>(QStringLiteral("answers")));
    }

    // Each test starts with no port list file, so a ComManager that loads without writing first
    // finds nothing. Waiting first stops a save from the previous test from bringing the file back
    // after it is removed.
    void init()
    {
        TestFiles::waitForSaves();
        QFile::remove(MConfig::instance().dataPath(QStringLiteral("comList.jsn")));
    }

    // A bare entry reads as "115200,8,1,N": baud, data bits, stop bits and a parity letter. Its id
    // is twelve lowercase hex characters.
    void defaults()
    {
        Com com(QStringLiteral("COM1"));
        QCOMPARE(com.getParameters(), QStringLiteral("115200,8,1,N"));
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(com.options.id).hasMatch());
        QCOMPARE(com.options.gapTime, 50);
        QCOMPARE(com.options.sendRepeatMs, 100);
        QVERIFY(!com.isConnected());
        QCOMPARE(com.comState.recvCount, 0);
        QVERIFY(com.recvText().isEmpty());
        // A new entry: bytes, ANSI colours on, the rest off, LF.
        QCOMPARE(com.options.encoding, TextEncoding::Bytes);
        QVERIFY(com.options.ansi);
        QVERIFY(!com.options.ansiStrip);
        QVERIFY(!com.options.ctrlVisible);
        QCOMPARE(com.options.eol, LineEnding::Lf);
    }

    // The parity letter is taken from the name. Odd, Even and None give O, E and N. Any other
    // name, such as Mark, falls back to N.
    void parameters_data()
    {
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("expected");
        QTest::newRow("odd") << "Odd"
                             << "9600,7,2,O";
        QTest::newRow("even") << "Even"
                              << "9600,7,2,E";
        QTest::newRow("none") << "None"
                              << "9600,7,2,N";
        QTest::newRow("other") << "Mark"
                               << "9600,7,2,N";
    }
    void parameters()
    {
        QFETCH(QString, parity);
        QFETCH(QString, expected);
        Com com(
            QStringLiteral("COM1"),
            ComOptions{.line = {.baudrate = 9600, .databits = 7, .stopbits = 2, .parity = parity}});
        QCOMPARE(com.getParameters(), expected);
    }

    // The read rules. Null is accepted only for optional members. An integer member rejects any
    // JSON float, including 10.0 for gap. A baud of 4294967296 (2^32) is out of range. Each member
    // must have its own JSON type, with no conversion between text, flag and number. Unknown
    // members are ignored.
    void fromJsonCases_data()
    {
        QTest::addColumn<QString>("change"); // JSON object merged into the required members
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("readable");
        QTest::newRow("required only") << "{}" << QStringList() << true;
        QTest::newRow("null optional")
            << R"({"gap":null,"arl":null,"id":null})" << QStringList() << true;
        QTest::newRow("missing com") << "{}" << QStringList{"com"} << false;
        QTest::newRow("missing sloopms") << "{}" << QStringList{"sloopms"} << false;
        QTest::newRow("null required") << R"({"baud":null})" << QStringList() << false;
        QTest::newRow("fractional baud") << R"({"baud":9600.5})" << QStringList() << false;
        QTest::newRow("fractional gap") << R"({"gap":10.0})" << QStringList() << false;
        QTest::newRow("text for flag") << R"({"shex":"true"})" << QStringList() << false;
        QTest::newRow("number for flag") << R"({"showsend":1})" << QStringList() << false;
        QTest::newRow("flag for text") << R"({"sstr":true})" << QStringList() << false;
        QTest::newRow("number for arl") << R"({"arl":3})" << QStringList() << false;
        QTest::newRow("number for id") << R"({"id":7})" << QStringList() << false;
        QTest::newRow("baud out of range") << R"({"baud":4294967296})" << QStringList() << false;
        QTest::newRow("unknown member") << R"({"extra":[1,2]})" << QStringList() << true;
    }
    // Each readable row must come out with the defaults: a generated 12-character id, a gap of 50,
    // no send text, no echo, and auto-reply off with no list name.
    void fromJsonCases()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, removed);
        QFETCH(bool, readable);
        Json json = required();
        // update replaces top-level keys of the same name, so a row can overwrite a required
        // member's value. The erase afterwards removes members for the "missing" rows.
        json.update(Json::parse(change.toStdString()));
        for (const QString &key : removed)
            json.erase(key.toStdString());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(VlError, Com::fromJson(json));
            return;
        }
        const auto com = Com::fromJson(json);
        QCOMPARE(com->options.id.size(), 12);
        QCOMPARE(com->options.gapTime, 50);
        QCOMPARE(com->options.sendStr, QString());
        QVERIFY(!com->options.showSend);
        QVERIFY(!com->options.autoReplyEnable);
        QVERIFY(!com->autoReplyName());
    }

    // Flow control 0 to 3 is read as given. Any other integer, such as 9 or -1, falls back to 0
    // without an error, while a string or a fraction for flow throws. dtr, rts and reconn default
    // to true when absent or null.
    void lineKeys_data()
    {
        QTest::addColumn<QString>("change"); // JSON object merged into the required members
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("flow");
        QTest::addColumn<bool>("dtr");
        QTest::addColumn<bool>("rts");
        QTest::addColumn<bool>("reconnect");
        // A file written before these keys existed reads with the defaults.
        QTest::newRow("older file") << "{}" << true << 0 << true << true << true;
        QTest::newRow("null keys") << R"({"flow":null,"dtr":null,"rts":null,"reconn":null})"
                                   << true << 0 << true << true << true;
        QTest::newRow("rts/cts") << R"({"flow":1})" << true << 1 << true << true << true;
        QTest::newRow("xon/xoff") << R"({"flow":2})" << true << 2 << true << true << true;
        QTest::newRow("dtr/dsr, lines low, no reconnect")
            << R"({"flow":3,"dtr":false,"rts":false,"reconn":false})" << true << 3 << false
            << false << false;
        // A flow control this version does not know: none.
        QTest::newRow("unknown flow") << R"({"flow":9})" << true << 0 << true << true << true;
        QTest::newRow("negative flow") << R"({"flow":-1})" << true << 0 << true << true << true;
        QTest::newRow("text for flow") << R"({"flow":"1"})" << false << 0 << true << true << true;
        QTest::newRow("fractional flow") << R"({"flow":1.5})" << false << 0 << true << true
                                         << true;
        QTest::newRow("number for dtr") << R"({"dtr":0})" << false << 0 << true << true << true;
        QTest::newRow("text for reconn")
            << R"({"reconn":"no"})" << false << 0 << true << true << true;
    }
    // Besides the read values, the write-back is checked: toJson must keep every required member's
    // value.
    void lineKeys()
    {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        Json json = required();
        json.update(Json::parse(change.toStdString()));
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(VlError, Com::fromJson(json));
            return;
        }
        const auto com = Com::fromJson(json);
        QTEST(int(com->options.line.flow), "flow");
        QTEST(com->options.line.dtr, "dtr");
        QTEST(com->options.line.rts, "rts");
        QTEST(com->options.reconnect, "reconnect");
        // Written back: every member read stays as it was, the new keys come last.
        const Json written = com->toJson();
        const Json before = required();
        for (const auto &item : before.items()) {
            if (item.key() != "id")
                QCOMPARE(written[item.key()], item.value());
        }
        QCOMPARE(written["flow"], Json(int(com->options.line.flow)));
        QCOMPARE(written["reconn"], Json(com->options.reconnect));
    }

    // Names are matched without regard to case ("GB18030", "CR"). An older file reads with ANSI
    // colours off, while a new Com starts with them on (see defaults). Unknown names fall back to
    // bytes and LF, but a number where a name belongs throws.
    void textKeys_data()
    {
        QTest::addColumn<QString>("change"); // JSON object merged into the required members
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("ansi");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("eol");
        const int bytes = TextEncoding::Bytes;
        const int lf = LineEnding::Lf;
        // An entry stored before these keys: bytes, no colours (as it showed), LF.
        QTest::newRow("older file") << "{}" << true << bytes << false << false << false << lf;
        QTest::newRow("null keys")
            << R"({"enc":null,"ansi":null,"ansistrip":null,"ctrlvis":null,"eol":null})" << true
            << bytes << false << false << false << lf;
        QTest::newRow("all set") << R"({"enc":"utf-8","ansi":true,"ansistrip":true,)"
                                    R"("ctrlvis":true,"eol":"crlf"})"
                                 << true << int(TextEncoding::Utf8) << true << true << true
                                 << int(LineEnding::CrLf);
        QTest::newRow("gb18030, cr, any case")
            << R"({"enc":"GB18030","eol":"CR","ansi":false})" << true << int(TextEncoding::Gb18030)
            << false << false << false << int(LineEnding::Cr);
        // Names a later version may write: the defaults.
        QTest::newRow("unknown names")
            << R"({"enc":"latin9","eol":"lfcr"})" << true << bytes << false << false << false << lf;
        QTest::newRow("number for enc")
            << R"({"enc":1})" << false << bytes << false << false << false << lf;
        QTest::newRow("text for ansi")
            << R"({"ansi":"yes"})" << false << bytes << false << false << false << lf;
        QTest::newRow("number for eol")
            << R"({"eol":10})" << false << bytes << false << false << false << lf;
    }
    // Beyond reading, the names written must be the enum keys, and a second read of the written
    // JSON must give the same JSON again.
    void textKeys()
    {
        QFETCH(QString, change);
        QFETCH(bool, readable);
        Json json = required();
        json.update(Json::parse(change.toStdString()));
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(VlError, Com::fromJson(json));
            return;
        }
        const auto com = Com::fromJson(json);
        QTEST(int(com->options.encoding), "encoding");
        QTEST(com->options.ansi, "ansi");
        QTEST(com->options.ansiStrip, "strip");
        QTEST(com->options.ctrlVisible, "ctrl");
        QTEST(int(com->options.eol), "eol");
        // Written back with their names, and read again the same.
        const Json written = com->toJson();
        QCOMPARE(QString::fromStdString(written["enc"].get<std::string>()),
                 TextEncoding::key(com->options.encoding));
        QCOMPARE(QString::fromStdString(written["eol"].get<std::string>()),
                 LineEnding::key(com->options.eol));
        QCOMPARE(written["ansi"], Json(com->options.ansi));
        QCOMPARE(Com::fromJson(written)->toJson(), written);
    }

    // The list name is looked up among the services' lists. "list gone" shows that an unknown name
    // turns auto-reply off and is written back as "". "known list, off" keeps the list and writes
    // aren false.
    void autoReplyChoice_data()
    {
        QTest::addColumn<bool>("aren");
        QTest::addColumn<QString>("arl");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("written");
        QTest::newRow("known list") << true << "answers" << true << "answers";
        QTest::newRow("known list, off") << false << "answers" << false << "answers";
        QTest::newRow("empty name") << true << "" << false << "";
        QTest::newRow("list gone") << true << "deleted" << false << "";
    }
    // "answers" exists because initTestCase added it, and services() hands out those lists.
    void autoReplyChoice()
    {
        QFETCH(bool, aren);
        QFETCH(QString, arl);
        QFETCH(bool, enabled);
        QFETCH(QString, written);
        Json json = required();
        json["aren"] = aren;
        json["arl"] = arl.toStdString();
        // Only this read gets services(), so the arl name can be matched against the registered
        // lists.
        const auto com = Com::fromJson(json, services());
        QCOMPARE(com->options.autoReplyEnable, enabled);
        QCOMPARE(com->autoReplyList != nullptr, !written.isEmpty());
        QCOMPARE(com->toJson()["aren"].get<bool>(), enabled);
        QCOMPARE(QString::fromStdString(com->toJson()["arl"].get<std::string>()), written);
    }

    // ordered_json keeps insertion order, so the joined key list pins the exact order that toJson
    // writes.
    void toJsonOrderAndRepeatNotSaved()
    {
        Com com(QStringLiteral("COM7"), ComOptions{.id = QStringLiteral("0123456789ab"),
                                                   .sendRepeat = true,
                                                   .sendRepeatMs = 500,
                                                   .sendStr = QStringLiteral("hi")});
        const Json json = com.toJson();
        QStringList keys;
        for (const auto &item : json.items())
            keys.append(QString::fromStdString(item.key()));
        QCOMPARE(keys.join(u','),
                 QStringLiteral("id,com,baud,db,sb,gap,p,shex,sreturn,sstr,sloop,sloopms,sfile,"
                                "sfilename,rhex,rtimeflag,showsend,rsave,rfilename,aren,arl,"
                                "flow,dtr,rts,reconn,enc,ansi,ansistrip,ctrlvis,eol,chk,chkBE,"
                                "chkFrom,chkSkipEnd,rchk,rchkBE,arChkOnly"));
        // Repeat is not saved: with sendRepeat true and 500 ms set, sloop is written as false and
        // sloopms as 100. Reading back therefore gives repeat off at 100 ms.
        QCOMPARE(json["sloop"], Json(false));
        QCOMPARE(json["sloopms"], Json(100));
        const auto back = Com::fromJson(json);
        QVERIFY(!back->options.sendRepeat);
        QCOMPARE(back->options.sendRepeatMs, 100);
        QCOMPARE(back->options.id, com.options.id);
        QCOMPARE(back->toJson(), json);
    }

    // from() makes a twin with the same id but an empty view. copy() takes the twin's port, baud
    // and receive settings, keeps the entry's own send text ("keep") and its view, and does
    // nothing for an entry with another id.
    void fromAndCopy()
    {
        Com live(QStringLiteral("COM1"), ComOptions{.sendStr = QStringLiteral("keep")});
        live.addRecved(QStringLiteral("text"));
        const auto twin = Com::from(live);
        QCOMPARE(twin->options.id, live.options.id);
        QVERIFY(twin->recvText().isEmpty());
        twin->setCom(QStringLiteral("COM9"));
        twin->setBaudrate(9600);
        twin->options.sendStr = QStringLiteral("changed");
        twin->options.recvHex = true;
        live.copy(*twin);
        QCOMPARE(live.com(), QStringLiteral("COM9"));
        // The port's work takes the new settings too.
        QString handed;
        // inPort hands the callback the entry's PortWork. Its settings show that copy() also
        // reaches the port's work, not only options.
        live.inPort([&handed](PortWork &work) { handed = work.settings().options.com; });
        QCOMPARE(handed, QStringLiteral("COM9"));
        QCOMPARE(live.baudrate(), 9600);
        QVERIFY(live.options.recvHex);
        QCOMPARE(live.options.sendStr, QStringLiteral("keep"));
        QCOMPARE(live.recvText(), QStringLiteral("text"));

        Com other(QStringLiteral("COM5"));
        live.copy(other); // another id: nothing
        QCOMPARE(live.com(), QStringLiteral("COM9"));
    }

    // In the patterns, \[ and \] stand for literal brackets and T for a clock time. Hex mode gives
    // lowercase pairs joined by spaces. Without time or echo there is no tag and no added newline.
    // With either, a tag such as "[12:00:00.000 RECV:]" goes before the content and a "\n" after
    // it. Bytes above 0x7f show as the same code points (0xe4 becomes ä), and 0x00 shows as
    // QChar(0). Empty input gives "" even with every tag on.
    void displayLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QString>("pattern");
        const QByteArray ab("\x41\x42\x0d\x0a");
        QTest::newRow("plain") << ab << false << false << false << "AB\r\n";
        QTest::newRow("hex") << ab << true << false << false << "41 42 0d 0a";
        QTest::newRow("hex, time") << ab << true << true << false << "\\[T\\]41 42 0d 0a\n";
        QTest::newRow("time") << ab << false << true << false << "\\[T\\]AB\r\n\n";
        QTest::newRow("echo") << ab << false << false << true << "\\[RECV:\\]AB\r\n\n";
        QTest::newRow("hex, time, echo")
            << ab << true << true << true << "\\[T RECV:\\]41 42 0d 0a\n";
        QTest::newRow("bytes above 0x7f") << QByteArray("\xe4\xff\x00", 3) << false << false
                                          << false << QStringLiteral("\u00e4\u00ff") + QChar(0);
        QTest::newRow("empty") << QByteArray() << true << true << true << "";
    }
    void displayLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hex);
        QFETCH(bool, time);
        QFETCH(bool, echo);
        QFETCH(QString, pattern);
        Com com(QStringLiteral("COM1"),
                ComOptions{.recvHex = hex, .recvTimeFlag = time, .showSend = echo});
        const QString text = com.showRecv(bytes, QStringLiteral("RECV"));
        // escape turns each \[ of the pattern into \\\[, and the first two replaces bring these
        // back to \[ and \], so they match literal brackets. Only then is T swapped for
        // timePattern, so the time regex is not itself escaped. No other capital T appears in the
        // patterns.
        const QString regex = QRegularExpression::escape(pattern)
                                  .replace(QStringLiteral("\\\\\\["), QStringLiteral("\\["))
                                  .replace(QStringLiteral("\\\\\\]"), QStringLiteral("\\]"))
                                  .replace(QStringLiteral("T"), timePattern);
        // Anchored at both ends, so the whole display line must match. On failure the real text is
        // printed.
        QVERIFY2(QRegularExpression(u'^' + regex + u'$').match(text).hasMatch(), qPrintable(text));
    }

    // Each piece is its index followed by 997 to 1009 copies of one letter: i=0 gives "0" and 997
    // 'a' (998 characters), i=1 gives "1" and 998 'b'. The loop runs until more than three times
    // the cap has been added. The view must never pass kMaxRecvText, and at the end it must hold
    // exactly the last kMaxRecvText characters, so trimming drops from the front.
    void recvTextCap()
    {
        Com com(QStringLiteral("COM1"));
        QString all;
        for (int i = 0; all.size() <= 3 * Com::kMaxRecvText; ++i) {
            const QString piece = QString::number(i) + QString(997 + i % 13, QChar(u'a' + i % 26));
            all += piece;
            com.addRecved(piece);
            QVERIFY(com.recvText().size() <= Com::kMaxRecvText);
        }
        QCOMPARE(com.recvText(), all.right(Com::kMaxRecvText));
        com.cleanRecved();
        QVERIFY(com.recvText().isEmpty());
    }

    // A note is framed as "*** text ***\n". A "\n" is put before it whenever the view does not
    // already end with "\n", including after a lone "\r".
    void showNote_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty view") << ""
                                    << "*** port lost ***\n";
        QTest::newRow("after a whole line") << "[RECV:]AB\n"
                                            << "*** port lost ***\n";
        QTest::newRow("after a part line") << "AB"
                                           << "\n*** port lost ***\n";
        QTest::newRow("after a carriage return") << "AB\r"
                                                 << "\n*** port lost ***\n";
    }
    // recvSave is on with a file path, yet the note must not create the file even after
    // doDisconnect writes it out. It is not counted, sets no receive activity and posts no
    // update_list. It is announced only by one show_recv that carries the entry's id.
    void showNote()
    {
        QFETCH(QString, before);
        QFETCH(QString, shown);
        const QString path = m_dir.path() + QStringLiteral("/note.log");
        Com com(QStringLiteral("COM1"), ComOptions{.recvSave = true});
        com.setRecvFilePath(path);
        com.addRecved(before);
        BusRecorder bus;
        com.showNote(QStringLiteral("port lost"));
        com.settle();
        QCOMPARE(com.recvText(), before + shown);
        // Announced like received data: the same event for the entry.
        QTRY_COMPARE(bus.count(MEventType::show_recv), 1);
        QCOMPARE(bus.events().first().data.toMap().value(QStringLiteral("id")).toString(),
                 com.options.id);
        // Neither recorded nor counted, and no activity.
        com.doDisconnect(); // writes out what the receive file holds
        QVERIFY(!QFile::exists(path));
        QCOMPARE(com.comState.recvCount.load(), 0);
        QCOMPARE(com.recvActive, 0);
        QCOMPARE(bus.count(MEventType::update_list), 0);
    }

    // With echo and saving on, the receive file keeps the two echoed sends but not the note
    // between them. Each send posts one update_list.
    void noteStaysOutOfTheReceiveFile()
    {
        const QString path = m_dir.path() + QStringLiteral("/note2.log");
        QFile::remove(path);
        BusRecorder bus;
        Com com(QStringLiteral("COM1"), ComOptions{.showSend = true, .recvSave = true});
        com.setRecvFilePath(path);
        com.doSend(QStringLiteral("AB"));
        com.showNote(QStringLiteral("reconnected"));
        com.doSend(QStringLiteral("CD"));
        com.settle();
        // The note in between the sends, in the view only.
        QCOMPARE(com.recvText(), QStringLiteral("[SEND:]AB\n*** reconnected ***\n[SEND:]CD\n"));
        QTRY_COMPARE(bus.count(MEventType::update_list), 2);
        com.doDisconnect();
        QCOMPARE(readFile(path), QByteArray("[SEND:]AB\n[SEND:]CD\n"));
    }

    // "01 02" read as hex is two bytes. doSendStr returns 2 and sets sendActive to 6 although the
    // port is closed. sendCount stays 0, while the echo and one update_list and one show_recv
    // still happen.
    void sendWhileClosed()
    {
        // A repeat tick on a closed port: echoed, counted as 0 bytes, nothing written.
        BusRecorder bus;
        Com com(QStringLiteral("COM1"), ComOptions{.sendHex = true,
                                                   .sendStr = QStringLiteral("01 02"),
                                                   .recvHex = true,
                                                   .showSend = true});
        QCOMPARE(com.doSendStr(), 2);
        QCOMPARE(com.sendActive, 6);
        com.settle();
        QCOMPARE(com.recvText(), QStringLiteral("[SEND:]01 02\n"));
        QCOMPARE(com.comState.sendCount.load(), 0);
        QTRY_COMPARE(bus.count(MEventType::update_list), 1);
        QTRY_COMPARE(bus.count(MEventType::show_recv), 1);
        for (const MyBusEvent &event : bus.events()) {
            if (event.type == MEventType::show_recv)
                QCOMPARE(event.data.toMap().value(QStringLiteral("id")).toString(),
                         com.options.id);
        }
    }

    // "zz" is not readable as hex, so it sends 0 bytes and echoes nothing. An empty text sends 0.
    // An empty text with the line feed on still sends that 1 byte.
    void sendValues_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("lineFeed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("echo");
        QTest::newRow("text with line feed") << false << true << "AB" << 3 << "AB\n";
        QTest::newRow("unreadable hex") << true << false << "zz" << 0 << "";
        QTest::newRow("empty") << false << false << "" << 0 << "";
        QTest::newRow("line feed alone") << false << true << "" << 1 << "\n";
    }
    // The first send checks only the count and the activity: sendActive becomes 6 when any byte
    // goes out, and stays 0 when none does. The view is cleared, after settle() lets the first
    // send finish, before the echoed second send is checked.
    void sendValues()
    {
        QFETCH(bool, hex);
        QFETCH(bool, lineFeed);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, echo);
        Com com(QStringLiteral("COM1"), ComOptions{.sendHex = hex, .sendReturn = lineFeed});
        com.options.showSend = false;
        // Without echo tags the echo is the bytes as characters.
        com.options.recvTimeFlag = false;
        QCOMPARE(com.doSend(text), count);
        QCOMPARE(com.sendActive, count > 0 ? 6 : 0);
        // The echo needs showSend; with it on, the bytes appear tagged.
        com.options.showSend = true;
        com.settle();
        com.cleanRecved();
        com.doSend(text);
        com.settle();
        QCOMPARE(com.recvText(),
                 echo.isEmpty() ? QString() : QStringLiteral("[SEND:]") + echo + u'\n');
    }

    // In bytes mode each character up to U+00FF is sent as its own byte (é becomes e9), and a
    // wider character is refused. UTF-8 and GB18030 give the sequences shown, including four-byte
    // ones. UTF-8 refuses a lone surrogate. In hex mode the text is read as hex, so the encoding
    // has no effect. The line end follows eol.
    void sendText_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("eol");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("lineEnd");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes"); // as the hex echo shows them; "" for a refusal
        const int bytes = TextEncoding::Bytes;
        const int utf8 = TextEncoding::Utf8;
        const int gb = TextEncoding::Gb18030;
        const int lf = LineEnding::Lf;
        QTest::newRow("bytes") << bytes << lf << false << true << "AB" << "41 42 0a";
        QTest::newRow("bytes, latin-1") << bytes << lf << false << false << "é\u00ff" << "e9 ff";
        // Sent as its low byte (0x2d) before; now refused.
        QTest::newRow("bytes refuses a wide character")
            << bytes << lf << false << true << "T=\u4e2d" << "";
        QTest::newRow("utf-8") << utf8 << lf << false << false << "温度" << "e6 b8 a9 e5 ba a6";
        QTest::newRow("utf-8, four bytes")
            << utf8 << lf << false << false << QString::fromUcs4(U"\U0001F600") << "f0 9f 98 80";
        QTest::newRow("utf-8 refuses a lone surrogate")
            << utf8 << lf << false << false << QString(QChar(0xD800)) << "";
        QTest::newRow("gb18030, CR LF")
            << gb << int(LineEnding::CrLf) << false << true << "温" << "ce c2 0d 0a";
        QTest::newRow("gb18030, four bytes")
            << gb << lf << false << false << QString(QChar(0x80)) << "81 30 81 30";
        QTest::newRow("CR") << utf8 << int(LineEnding::Cr) << false << true << "AT" << "41 54 0d";
        QTest::newRow("hex ignores the encoding")
            << bytes << int(LineEnding::CrLf) << true << true << "e4 b8" << "e4 b8 0d 0a";
    }
    // doSendText returns the number of bytes sent, or -1 on a refusal. The byte count is the
    // number of hex pairs in the row: "ce c2 0d 0a" splits into 4.
    void sendText()
    {
        QFETCH(int, encoding);
        QFETCH(int, eol);
        QFETCH(bool, hex);
        QFETCH(bool, lineEnd);
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        Com com(QStringLiteral("COM1"), ComOptions{.recvHex = true, .showSend = true});
        com.options.encoding = TextEncoding::Kind(encoding);
        com.options.eol = LineEnding::Kind(eol);
        const int sent = com.doSendText(text, hex, lineEnd);
        com.settle();
        if (bytes.isEmpty()) {
            // Refused: nothing sent, and the note names the character.
            QCOMPARE(sent, -1);
            QCOMPARE(com.sendActive, 0);
            // A refusal is written to the view as a note, and nothing is sent.
            QVERIFY2(com.recvText().startsWith(QStringLiteral("*** ")), qPrintable(com.recvText()));
            QVERIFY(com.recvText().contains(QStringLiteral("U+")));
            // In bytes it says where to choose another encoding; a lone surrogate is no
            // character in any.
            QCOMPARE(com.recvText().contains(QStringLiteral("文本编码")),
                     encoding == TextEncoding::Bytes);
            return;
        }
        QCOMPARE(sent, int(bytes.split(u' ').size()));
        QCOMPARE(com.recvText(), QStringLiteral("[SEND:]") + bytes + u'\n');
    }

    // doSendTyped bytes go out without an echo, while doSendBytes is echoed. Of "a", "b" and "c"
    // only b shows, as 62 in hex.
    void typedBytesAreNotEchoed()
    {
        // Keyboard mode's keys go through the port's thread like any send, but only the
        // device echoes them.
        Com com(QStringLiteral("COM1"), ComOptions{.recvHex = true, .showSend = true});
        com.doSendTyped("a");
        com.doSendBytes("b");
        com.doSendTyped("c");
        com.settle();
        QCOMPARE(com.recvText(), QStringLiteral("[SEND:]62\n"));
    }

    // The default bytes encoding refuses 温. The note quotes the character, its code point and its
    // place counted from 1: t is 1, = is 2, 温 is 3.
    void refusalNamesTheCharacter()
    {
        Com com(QStringLiteral("COM1"), ComOptions{.sendReturn = true});
        QCOMPARE(com.doSend(QStringLiteral("t=温度")), -1);
        com.settle();
        QVERIFY2(com.recvText().contains(QStringLiteral("“温” (U+6E29, 第 3 个字符)")),
                 qPrintable(com.recvText()));
        QCOMPARE(com.sendActive, 0);
        // The same text goes out once the entry has an encoding that carries it.
        com.options.encoding = TextEncoding::Utf8;
        // In UTF-8, "t=温度" is 1 + 1 + 3 + 3 = 8 bytes, plus the LF from sendReturn, giving 9.
        QCOMPARE(com.doSend(QStringLiteral("t=温度")), 9);
    }

    // The timer starts only with repeat on, a period of at least 10 ms (9 is refused), and a
    // non-empty send text. File mode does not lift the text rule.
    void repeatRule_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<bool>("runs");
        QTest::newRow("10 ms") << true << 10 << "x" << false << true;
        QTest::newRow("9 ms") << true << 9 << "x" << false << false;
        QTest::newRow("repeat off") << false << 100 << "x" << false << false;
        QTest::newRow("empty text") << true << 100 << "" << false << false;
        QTest::newRow("file mode, empty text") << true << 100 << "" << true << false;
        QTest::newRow("file mode with text") << true << 100 << "x" << true << true;
    }
    // startRepeatTimer applies the rule, and stopRepeatTimer always ends the repeat.
    void repeatRule()
    {
        QFETCH(bool, repeat);
        QFETCH(int, ms);
        QFETCH(QString, text);
        QFETCH(bool, fileMode);
        QFETCH(bool, runs);
        Com com(QStringLiteral("COM1"), ComOptions{.sendRepeat = repeat,
                                                   .sendRepeatMs = ms,
                                                   .sendFile = fileMode,
                                                   .sendStr = text});
        com.startRepeatTimer();
        QCOMPARE(com.isRepeating(), runs);
        com.stopRepeatTimer();
        QVERIFY(!com.isRepeating());
    }

    // The running timer sends from the settings it was last handed, so the new text shows only
    // after syncSettings. After the stop, ten periods must pass with the view unchanged.
    void repeatTicksReadSettings()
    {
        Com com(QStringLiteral("COM1"), ComOptions{.sendRepeat = true,
                                                   .sendRepeatMs = 10,
                                                   .sendStr = QStringLiteral("a"),
                                                   .showSend = true});
        com.startRepeatTimer();
        QTRY_VERIFY(com.recvText().contains(QStringLiteral("[SEND:]a\n")));
        // A changed text reaches the running timer once it is handed over (as a save does).
        com.options.sendStr = QStringLiteral("b");
        com.syncSettings();
        QTRY_VERIFY(com.recvText().contains(QStringLiteral("[SEND:]b\n")));
        com.stopRepeatTimer();
        const QString before = com.recvText();
        QVERIFY(TestTimers::waitPeriods(10));
        QCOMPARE(com.recvText(), before);
    }

    // With a rule that answers any frame, the view shows the received frame before the reply.
    // recvCount is 2, the bytes of "hi", and recvActive is set to 6.
    void frameCountedBeforeReplies()
    {
        // The frame is shown, counted and announced before its replies are built and sent.
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("order"));
        list->autoReply.append(std::make_shared<AutoReply>(AutoReply::Fields{
            .matchType = AutoReply::MatchType::Any, .sendStr = QStringLiteral("ok")}));
        Com com(QStringLiteral("COM1"), ComOptions{.showSend = true});
        com.autoReplyList = list;
        com.options.autoReplyEnable = true;
        BusRecorder bus;
        com.onFrame("hi");
        com.settle();
        QCOMPARE(com.recvText(), QStringLiteral("[RECV:]hi\n[SEND:]ok\n"));
        QCOMPARE(com.comState.recvCount.load(), 2);
        QCOMPARE(com.recvActive, 6);
    }

    // The receive check: a frame whose trailing check does not match (or that is too short to
    // carry one) is marked, counted, and with answers only for matching frames left
    // unanswered; the rules' figures count it.
    void recvCheck_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("heads");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<bool>("onlyChecked");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("bad");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<int>("encoding");
        // Builds a frame from hex text.
        const auto b = [](const char *h) { return QByteArray::fromHex(h); };
        // A frame with a matching check, the same frame with a different last byte, and a single
        // byte too short to carry a 16-bit check. With answers only for matching frames, the last
        // two are marked and left unanswered (2 and 2). With every frame answered, unanswered is
        // 0.
        const QList<QByteArray> modbus{b("01030000000ac5cd"), b("01030000000ac5ce"), b("01")};
        QTest::newRow("answers only matching frames")
            << true << true << "CRC-16/MODBUS" << true << modbus
            << QStringLiteral("[RECV:]01 03 00 00 00 0a c5 cd\n[SEND:]6f 6b\n"
                              "\u2717 [RECV:]01 03 00 00 00 0a c5 ce\n\u2717 [RECV:]01\n")
            << 2 << 2 << int(TextEncoding::Bytes);
        QTest::newRow("answers every frame")
            << true << true << "CRC-16/MODBUS" << false << modbus
            << QStringLiteral("[RECV:]01 03 00 00 00 0a c5 cd\n[SEND:]6f 6b\n"
                              "\u2717 [RECV:]01 03 00 00 00 0a c5 ce\n[SEND:]6f 6b\n"
                              "\u2717 [RECV:]01\n[SEND:]6f 6b\n")
            << 2 << 0 << int(TextEncoding::Bytes);
        // Without heads the mark goes before the frame's characters; the echo is not shown.
        // ("ABz" sums to 0xfd, a character the text view shows.)
        QTest::newRow("text without heads")
            << false << false << "SUM8" << true
            << QList<QByteArray>{QByteArray("ABz\xfd"), QByteArray("ABz\xfe")}
            << QStringLiteral("ABz\u00fd\u2717ABz\u00fe") << 1 << 1 << int(TextEncoding::Bytes);
        // Decoded text: the check is on the bytes as received (the degree sign is two bytes in
        // UTF-8; "°Cx" sums to '-'), and the mark stands before the decoded text.
        const QList<QByteArray> degrees{QByteArray("\xc2\xb0"
                                                   "Cx-"),
                                        QByteArray("\xc2\xb0"
                                                   "Cx+")};
        // For SUM8, the low byte of c2 + b0 + 43 + 78 = 0x22d is 0x2d, which is '-'. So the first
        // frame matches and the one ending in '+' is marked.
        QTest::newRow("utf-8 with heads")
            << false << true << "SUM8" << true << degrees
            << QStringLiteral("[RECV:]\u00b0Cx-\n[SEND:]ok\n\u2717 [RECV:]\u00b0Cx+\n") << 1 << 1
            << int(TextEncoding::Utf8);
        QTest::newRow("utf-8 without heads")
            << false << false << "SUM8" << true << degrees
            << QStringLiteral("\u00b0Cx-\u2717\u00b0Cx+") << 1 << 1 << int(TextEncoding::Utf8);
        // An algorithm name that is not known, or an empty name, checks nothing. Frames are shown,
        // answered and never counted as bad.
        QTest::newRow("unknown algorithm marks nothing")
            << false << true << "CRC-99" << true << QList<QByteArray>{QByteArray("xyz")}
            << QStringLiteral("[RECV:]xyz\n[SEND:]ok\n") << 0 << 0 << int(TextEncoding::Bytes);
        QTest::newRow("no check") << false << true << "" << true
                                  << QList<QByteArray>{QByteArray("xyz")}
                                  << QStringLiteral("[RECV:]xyz\n[SEND:]ok\n") << 0 << 0
                                  << int(TextEncoding::Bytes);
    }

    // The check comes from the algorithm name, and autoReplyCheckedOnly decides whether marked
    // frames are answered. The bad count is read both from the port state and from the rule
    // figures, and doClean must reset it.
    void recvCheck()
    {
        QFETCH(bool, hex);
        QFETCH(bool, heads);
        QFETCH(QString, algorithm);
        QFETCH(bool, onlyChecked);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, encoding);
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("checked"));
        list->autoReply.append(std::make_shared<AutoReply>(AutoReply::Fields{
            .matchType = AutoReply::MatchType::Any, .sendStr = QStringLiteral("ok")}));
        Com com(QStringLiteral("COM1"), ComOptions{.recvHex = hex, .showSend = heads});
        com.autoReplyList = list;
        com.options.autoReplyEnable = true;
        com.options.recvCheck = FrameCheck{algorithm};
        com.options.autoReplyCheckedOnly = onlyChecked;
        com.options.encoding = TextEncoding::Kind(encoding);
        for (const QByteArray &frame : frames)
            com.onFrame(frame);
        com.settle();
        QTEST(com.recvText(), "shown");
        QTEST(int(com.comState.recvBadCount.load()), "bad");
        const RuleStats stats = com.ruleStats();
        QTEST(int(stats.badFrames()), "bad");
        QTEST(int(stats.unanswered()), "unanswered");
        // The figures tell of the frames whose check did not match.
        QCOMPARE(stats.describe(*list).contains(QStringLiteral("校验不符的帧")),
                 stats.badFrames() > 0);
        com.comState.doClean();
        QCOMPARE(com.comState.recvBadCount.load(), 0);
    }

    // The first "aB" arrives before any check and is shown unmarked. After XOR8 is handed over,
    // "aB" is marked because 'a' (0x61) is not 'B' (0x42). "aB#" passes because 0x61 ^ 0x42 =
    // 0x23, which is '#'. The bad count is 1.
    void recvCheckFollowsSettings()
    {
        // The check is the port's copy of the settings: a change reaches it when handed over.
        Com com(QStringLiteral("COM1"), ComOptions{.showSend = true});
        com.onFrame("aB");
        com.options.recvCheck = FrameCheck{QStringLiteral("XOR8")};
        com.syncSettings();
        com.onFrame("aB");
        com.onFrame("aB#");
        com.settle();
        QCOMPARE(com.recvText(), QStringLiteral("[RECV:]aB\n\u2717 [RECV:]aB\n[RECV:]aB#\n"));
        QCOMPARE(com.comState.recvBadCount.load(), 1);
    }

    // The script answers with frame[0] (0x11), 3, 2, 0 and 42, then the CRC low byte and high
    // byte. The expected reply is built from "110302002a" with FrameCheck's CRC-16/MODBUS append,
    // so the two must agree byte for byte.
    void scriptChecksOnThePortsThread()
    {
        // A script rule builds a Modbus reply with its CRC through crc16modbus, run by the
        // port's work on its own thread.
        ScriptFiles files;
        QVERIFY(files.isValid());
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("device"));
        list->autoReply.append(files.rule("function parse(frame, state) {\n"
                                          "    var r = [frame[0], 3, 2, 0, 42];\n"
                                          "    var c = crc16modbus(r);\n"
                                          "    return {rpl: r.concat([c & 0xff, c >> 8])};\n"
                                          "}\n"));
        Com com(QStringLiteral("COM1"), ComOptions{.recvHex = true, .showSend = true});
        com.autoReplyList = list;
        com.options.autoReplyEnable = true;
        com.onFrame(QByteArray::fromHex("11030000000ac75c"));
        com.settle();
        const QByteArray reply = FrameCheck{QStringLiteral("CRC-16/MODBUS")}
                                     .append(QByteArray::fromHex("110302002a"))
                                     .frame;
        QCOMPARE(com.recvText(), QStringLiteral("[RECV:]11 03 00 00 00 0a c7 5c\n[SEND:]") +
                                     DisplayLine::hex(reply) + u'\n');
    }

    // The log path is the pattern with %S replaced by ttyS9. Each line is "[date time]text"
    // followed by "\n", so two lines split into three parts, the last one empty.
    void jsLog()
    {
        Com com(QStringLiteral("/dev/ttyS9"), {}, services());
        com.doJsLogSave(QStringLiteral("value=5"));
        com.doJsLogSave(QStringLiteral("second"));
        QCOMPARE(*com.jsLogPath(), m_dir.path() + QStringLiteral("/js/jsLog_ttyS9.log"));
        const QStringList lines = QString::fromUtf8(readFile(*com.jsLogPath())).split(u'\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d )") + timePattern +
                                   QStringLiteral(R"(\]value=5$)"))
                    .match(lines[0])
                    .hasMatch());
        QVERIFY(lines[1].endsWith(QStringLiteral("]second")));
        // A new entry in this run empties the file at its first line.
        Com again(QStringLiteral("/dev/ttyS9"), {}, services());
        again.doJsLogSave(QStringLiteral("fresh"));
        QCOMPARE(QString::fromUtf8(readFile(*com.jsLogPath())).count(u'\n'), 1);
    }

    // The port list.

    void loadMissingFile()
    {
        // ignoreMessage needs the exact debug text, as the loader prints it, and the test fails if
        // that message does not appear.
        ComManager manager;
        QTest::ignoreMessage(QtDebugMsg, "file not exits!!");
        manager.doLoad();
        QVERIFY(manager.coms.isEmpty());
    }

    // "null" loads like an empty list. Text that is not JSON, a top-level object, or an element
    // that is not a valid entry sets the file aside and logs one MDATA line. Entries read before
    // the bad element are kept and reading stops there: the "5" between two good entries leaves 1,
    // and a bad third element leaves 2.
    void loadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("setAside");
        const QByteArray one = QByteArray(requiredOnly).replace('\n', ' ');
        QTest::newRow("empty list") << QByteArray("[]") << 0 << false;
        QTest::newRow("null") << QByteArray("null") << 0 << false;
        QTest::newRow("two entries, any layout")
            << "[\n " + one + ",\n" + one + "\n]" << 2 << false;
        QTest::newRow("not json") << QByteArray("[{") << 0 << true;
        QTest::newRow("an object") << "{\"a\":" + one + "}" << 0 << true;
        QTest::newRow("element not an object") << "[" + one + ",5," + one + "]" << 1 << true;
        QTest::newRow("faulty entry after two")
            << "[" + one + "," + one + ",{\"com\":1}]" << 2 << true;
    }
    // Earlier set-aside copies are removed first, so the count below sees only this row's copy.
    // That copy must hold the file's exact bytes.
    void loadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, entries);
        QFETCH(bool, setAside);
        const QString path = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
        for (const QString &old : QDir(m_dir.path() + QStringLiteral("/mdata"))
                                      .entryList({QStringLiteral("*.unreadable-*")}))
            QFile::remove(m_dir.path() + QStringLiteral("/mdata/") + old);
        writeFile(path, content);
        LogCapture log;
        ComManager manager;
        manager.doLoad();
        QCOMPARE(manager.coms.size(), entries);
        QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), setAside ? 1 : 0);
        const QStringList aside = QDir(m_dir.path() + QStringLiteral("/mdata"))
                                      .entryList({QStringLiteral("comList.jsn.unreadable-*")});
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        if (setAside)
            QCOMPARE(readFile(m_dir.path() + QStringLiteral("/mdata/") + aside.first()), content);
    }

    // An empty list is saved as "[]". With two entries, the saved bytes must equal the compact
    // form of their toJson array, in list order.
    void saveAndLoadRoundTrip()
    {
        ComManager manager;
        manager.doSave();
        const QString path = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
        QCOMPARE(readFile(path), QByteArray("[]"));

        auto a = std::make_shared<Com>(QStringLiteral("COM1"),
                                       ComOptions{.line = {.parity = QStringLiteral("Odd")},
                                                  .sendStr = QStringLiteral("héllo \"q\""),
                                                  .showSend = true,
                                                  .autoReplyEnable = true,
                                                  .autoReplyName = QStringLiteral("answers")},
                                       services());
        auto b = std::make_shared<Com>(QStringLiteral("COM2"), ComOptions{.gapTime = 7});
        manager.addCom(a);
        manager.addCom(b);
        manager.doSave();
        const QByteArray saved = readFile(path);
        QCOMPARE(saved, DataFile::compact(Json::array({a->toJson(), b->toJson()})));

        // Loaded with services(), so "answers" is found and the first entry keeps auto-reply on.
        ComManager loaded(services());
        loaded.doLoad();
        QCOMPARE(loaded.coms.size(), 2);
        QCOMPARE(loaded.coms[0]->toJson(), a->toJson());
        QCOMPARE(loaded.coms[1]->toJson(), b->toJson());
        QVERIFY(loaded.coms[0]->options.autoReplyEnable);
    }

    // Both entries that share an id are kept when loading. addCom refuses a third with the same
    // id. delCom on the second removes only one entry, and delCom on an entry with an id not in
    // the list removes nothing.
    void duplicateIds()
    {
        const QByteArray one =
            QByteArray(requiredOnly).replace('\n', ' ').replace("{", "{\"id\":\"aaaaaaaaaaaa\",");
        writeFile(MConfig::instance().dataPath(QStringLiteral("comList.jsn")),
                  "[" + one + "," + one + "]");
        ComManager manager;
        manager.doLoad();
        QCOMPARE(manager.coms.size(), 2);
        manager.addCom(std::make_shared<Com>(QStringLiteral("X"),
                                             ComOptions{.id = QStringLiteral("aaaaaaaaaaaa")}));
        QCOMPARE(manager.coms.size(), 2);
        manager.delCom(*manager.coms[1]);
        QCOMPARE(manager.coms.size(), 1);
        Com stranger(QStringLiteral("Y"));
        manager.delCom(stranger);
        QCOMPARE(manager.coms.size(), 1);
    }

    // Returns the first system port that no entry uses, or "" when none is free or the list is
    // empty. The match is case-sensitive, so "com1" counts as free while "COM1" is used.
    void findNotUsedCom()
    {
        ComManager manager;
        const QStringList system{QStringLiteral("COM1"), QStringLiteral("COM2")};
        QCOMPARE(manager.findNotUsedCom({}), QString());
        manager.addCom(std::make_shared<Com>(QStringLiteral("COM1")));
        QCOMPARE(manager.findNotUsedCom(system), QStringLiteral("COM2"));
        manager.addCom(std::make_shared<Com>(QStringLiteral("COM2")));
        QCOMPARE(manager.findNotUsedCom(system), QString());
        QCOMPARE(manager.findNotUsedCom({QStringLiteral("com1")}), QStringLiteral("com1"));
    }

    // The shown entries come back in list order (A then C), not in the order their flags were set.
    // Each expected debug line must appear exactly as printed.
    void showComs()
    {
        ComManager manager;
        for (const char *name : {"A", "B", "C"})
            manager.addCom(std::make_shared<Com>(QString::fromLatin1(name)));
        manager.coms[2]->comState.shown = true;
        manager.coms[0]->comState.shown = true;
        QTest::ignoreMessage(QtDebugMsg, "getShowComs");
        QTest::ignoreMessage(QtDebugMsg, "A is true!");
        QTest::ignoreMessage(QtDebugMsg, "C is true!");
        const auto shown = manager.getShowComs();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0]->com(), QStringLiteral("A"));
        QCOMPARE(shown[1]->com(), QStringLiteral("C"));
    }

    // A tick on a closed port clears leftover send activity (4 to 0) and posts one update_list. A
    // second tick with nothing active posts none. waitForDelivery lets any late event arrive
    // before the count.
    void activityOnClosedPort()
    {
        ComManager manager;
        auto com = std::make_shared<Com>(QStringLiteral("COM1"));
        manager.addCom(com);
        com->sendActive = 4;
        BusRecorder bus;
        manager.tick();
        QCOMPARE(com->sendActive, 0);
        QTRY_COMPARE(bus.count(MEventType::update_list), 1);
        manager.tick();
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(bus.count(MEventType::update_list), 1);
    }

    // QPointer needs a QObject, and it nulls when the entry is destroyed as shared_ptr's last
    // owner drops it. Waiting ten periods afterwards would show a timer tick still reaching the
    // destroyed entry.
    void deletedEntryStopsRepeating()
    {
        auto com = std::make_shared<Com>(
            QStringLiteral("COM1"),
            ComOptions{.sendRepeat = true, .sendRepeatMs = 10, .sendStr = QStringLiteral("x")});
        com->startRepeatTimer();
        QPointer<QObject> guard(com.get());
        com.reset();
        QVERIFY(guard.isNull());
        QVERIFY(TestTimers::waitPeriods(10)); // no tick may reach the destroyed entry
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCom)
#include "tst_com.moc"
