// The assembled program end to end: started the real way in a working directory holding
// prepared data files and scripts, its window driven with mouse and keys on virtual serial
// ports. Stored cards and settings show; a card opens its tab and its port; frames show as
// text, hex, with time stamps and the echo of sent data; a script rule answers a framed
// protocol over many frames keeping its state, beside a plain and an echo rule; recording
// and the script log write their files; quick buttons and the send box send; every change is
// in the data files, and a second process started in the same directory shows the same state.
// Faults: the device vanishing in the middle of a stream, and script rules that never return
// or allocate without end.
//
// The slots of TestWholeProgram are one session and run in order, each building on the last.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_select.h"
#include "ui/dialogs/dlg_com_save.h"
#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "ui/items/item_auto_reply_button.h"
#include "ui/items/item_com_card.h"
#include "ui/items/item_icon_button.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "ui/panels/pnl_right.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/item_tab_view.h"
#include "vl_lib/ui/m_color.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace UiSteps;
using Json = nlohmann::ordered_json;

namespace {

// Set in the environment of the second process, which checks the restarted program.
const char kRestartEnv[] = "VL_E2E_RESTART";

const QString kIdA = QStringLiteral("a0a1a2a3a4a5");
const QString kIdB = QStringLiteral("b0b1b2b3b4b5");
const QString kIdC = QStringLiteral("c0c1c2c3c4c5");

// Answers frames AA seq n payload[n] xor (xor of seq, n and the payload) with
// 55 seq count-lo count-hi sum xor for a good frame, 15 seq reason for a bad one (2: length
// or check byte, 1: out of sequence). The number of good frames and the last good sequence
// number live in the state; other frames keep the state and get no answer.
const char kProtocolScript[] =
    "function xorOf(bytes, from, to) {\n"
    "    var x = 0;\n"
    "    for (var i = from; i < to; i++)\n"
    "        x ^= bytes[i];\n"
    "    return x;\n"
    "}\n"
    "function parse(frame, state) {\n"
    "    var count = state && state.count ? state.count : 0;\n"
    "    var last = state && typeof state.last === 'number' ? state.last : -1;\n"
    "    var keep = { count: count, last: last };\n"
    "    if (frame.length < 4 || frame[0] !== 0xAA)\n"
    "        return keep;\n"
    "    var seq = frame[1];\n"
    "    var n = frame[2];\n"
    "    if (frame.length !== n + 4 || xorOf(frame, 1, n + 3) !== frame[n + 3]) {\n"
    "        keep.rpl = [0x15, seq, 2];\n"
    "        return keep;\n"
    "    }\n"
    "    if (last >= 0 && seq !== ((last + 1) & 0xff)) {\n"
    "        keep.rpl = [0x15, seq, 1];\n"
    "        return keep;\n"
    "    }\n"
    "    count += 1;\n"
    "    var sum = 0;\n"
    "    for (var i = 3; i < n + 3; i++)\n"
    "        sum = (sum + frame[i]) & 0xff;\n"
    "    var body = [0x55, seq, count & 0xff, (count >> 8) & 0xff, sum];\n"
    "    body.push(xorOf(body, 1, body.length));\n"
    "    var out = { rpl: body, count: count, last: seq };\n"
    "    if (count % 25 === 0)\n"
    "        out.log = 'frames=' + count;\n"
    "    return out;\n"
    "}\n";

// Never returns for a frame holding 'L'; answers 'l' otherwise.
const char kLoopScript[] = "function parse(frame, state) {\n"
                           "    if (frame.indexOf(0x4C) >= 0) {\n"
                           "        var n = 0;\n"
                           "        while (true)\n"
                           "            n++;\n"
                           "    }\n"
                           "    return [0x6C];\n"
                           "}\n";

// Allocates without end for a frame holding 'M'; answers 'm' otherwise.
const char kAllocScript[] = "function parse(frame, state) {\n"
                            "    if (frame.indexOf(0x4D) >= 0) {\n"
                            "        var keep = [];\n"
                            "        while (true)\n"
                            "            keep.push(new Array(4096).fill(frame.length));\n"
                            "    }\n"
                            "    return [0x6D];\n"
                            "}\n";

// A port entry as comList.jsn holds it, every setting at its default.
Json comEntry(const QString &id, const QString &port)
{
    return Json{{"id", id.toStdString()},
                {"com", port.toStdString()},
                {"baud", 115200},
                {"db", 8},
                {"sb", 1},
                {"gap", 50},
                {"p", "None"},
                {"shex", false},
                {"sreturn", false},
                {"sstr", ""},
                {"sloop", false},
                {"sloopms", 100},
                {"sfile", false},
                {"sfilename", ""},
                {"rhex", false},
                {"rtimeflag", false},
                {"showsend", false},
                {"rsave", false},
                {"rfilename", ""},
                {"aren", false},
                {"arl", ""}};
}

// The port list as prepared: A answers with the list "device" and echoes sends, B shows hex
// with time stamps at 7E2, C answers with the list "runaway".
Json preparedComList()
{
    Json a = comEntry(kIdA, VirtualPorts::portName(0));
    a["baud"] = 9600;
    a["gap"] = 10;
    a["sstr"] = "stored";
    a["showsend"] = true;
    a["aren"] = true;
    a["arl"] = "device";
    Json b = comEntry(kIdB, VirtualPorts::portName(1));
    b["db"] = 7;
    b["sb"] = 2;
    b["p"] = "Even";
    b["gap"] = 20;
    b["rhex"] = true;
    b["rtimeflag"] = true;
    Json c = comEntry(kIdC, VirtualPorts::portName(2));
    c["gap"] = 10;
    c["aren"] = true;
    c["arl"] = "runaway";
    return Json::array({a, b, c});
}

Json rule(int matchType, const Json &recvMatch, const Json &sendStr, bool sendReturn, bool sendEcho,
          const Json &script)
{
    return Json{{"matchType", matchType}, {"recvMatch", recvMatch},  {"recvMatchHex", false},
                {"sendStr", sendStr},     {"sendHex", false},        {"sendReturn", sendReturn},
                {"sendEcho", sendEcho},   {"sendScriptFile", script}};
}

Json quickCmd(bool enable, const char *name, const char *sendStr, bool isHex, bool addReturn)
{
    return Json{{"enable", enable},
                {"name", name},
                {"sendStr", sendStr},
                {"isHex", isHex},
                {"addReturn", addReturn}};
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

quint8 xorOf(const QByteArray &data, qsizetype from)
{
    quint8 x = 0;
    for (qsizetype i = from; i < data.size(); ++i)
        x ^= quint8(data[i]);
    return x;
}

QByteArray request(int seq, const QByteArray &payload)
{
    QByteArray frame = bytes({0xAA, seq & 0xff, int(payload.size())}) + payload;
    frame.append(char(xorOf(frame, 1)));
    return frame;
}

QByteArray ack(int seq, int count, const QByteArray &payload)
{
    int sum = 0;
    for (const char c : payload)
        sum = (sum + quint8(c)) & 0xff;
    QByteArray body = bytes({0x55, seq & 0xff, count & 0xff, (count >> 8) & 0xff, sum});
    body.append(char(xorOf(body, 1)));
    return body;
}

// True for a time "HH:mm:ss.zzz" of the last minute (either side of midnight).
bool recentTime(const QString &text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss.zzz"));
    if (!time.isValid())
        return false;
    const int day = 24 * 3600 * 1000;
    const int diff = qAbs(time.msecsTo(QTime::currentTime()));
    return qMin(diff, day - diff) < 60000;
}

// The text with every time stamp after a "[" replaced by "<t>", so that lines compare
// exactly; a stamp that is no time of the last minute turns the whole result into a note.
QString maskTimes(const QString &text)
{
    static const QRegularExpression stamp(QStringLiteral("\\[(\\d{2}:\\d{2}:\\d{2}\\.\\d{3})"));
    QString out;
    qsizetype from = 0;
    for (auto it = stamp.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!recentTime(m.captured(1)))
            return QStringLiteral("not a time of the last minute: ") + m.captured(1);
        out += text.mid(from, m.capturedStart(1) - from) + QStringLiteral("<t>");
        from = m.capturedEnd(1);
    }
    return out + text.mid(from);
}

// Script log text with the "[yyyy-MM-dd HH:mm:ss.zzz]" heads of its lines masked as
// "[<day> <t>]" when they hold today and a time of the last minute.
QString maskStamps(const QString &text)
{
    static const QRegularExpression head(QStringLiteral("^\\[(\\S+) (\\S+)\\]"),
                                         QRegularExpression::MultilineOption);
    QString out;
    qsizetype from = 0;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) != QDate::currentDate().toString(Qt::ISODate) ||
            !recentTime(m.captured(2)))
            return QStringLiteral("not a stamp of the last minute: ") + m.captured(0);
        out += text.mid(from, m.capturedStart() - from) + QStringLiteral("[<day> <t>]");
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// Display text of bytes taken one by one as characters.
QString chars(const QByteArray &data)
{
    return QString::fromLatin1(data);
}

Json readJson(const QString &path)
{
    return Json::parse(TestFiles::read(path).toStdString(), nullptr, false);
}

PnlCom *panelOf(const PageMain *page, const QString &id)
{
    auto *right = qobject_cast<PnlRight *>(page->rightPane());
    for (const ShowCom &shown : right->showComs()) {
        if (shown.com->options.id == id)
            return shown.panel;
    }
    return nullptr;
}

ItemComCard *cardOf(const PageMain *page, const QString &id)
{
    for (ItemComCard *card : page->listPane()->cards()) {
        if (card->com()->options.id == id)
            return card;
    }
    return nullptr;
}

// The toolbar tints of a terminal panel for hex, time stamps, echo and saving.
QList<bool> toolbarFlags(const PnlCom *panel)
{
    QList<bool> flags;
    for (PnlCom::Tool tool :
         {PnlCom::recvHexTool, PnlCom::timeTool, PnlCom::showSendTool, PnlCom::saveTool})
        flags.append(panel->toolButton(tool)->icon().color == MColor::main());
    return flags;
}

// The card of an entry waiting for its lost device: the connect button stops the wait, the
// settings are out of reach.
bool cardShowsWaiting(const ItemComCard *card)
{
    const ItemIconBtn *connect = card->connectButton();
    return connect->icon().name == QLatin1String("assets/loop.svg") &&
           connect->toolTipMsg() == QStringLiteral("等待设备重新接入, 点击停止等待") &&
           !card->setupButton()->isActive() &&
           card->parametersLabel()->text() == QStringLiteral("等待设备…");
}

bool cardShowsOpen(const ItemComCard *card, bool open)
{
    const ItemIconBtn *connect = card->connectButton();
    if (open) {
        return connect->icon().name == QLatin1String("assets/connect.svg") &&
               connect->icon().color == MColor::success() &&
               connect->toolTipMsg() == QStringLiteral("断开") && !card->setupButton()->isActive();
    }
    return connect->icon().name == QLatin1String("assets/disconnect.svg") &&
           connect->icon().color == MColor::error() &&
           connect->toolTipMsg() == QStringLiteral("连接") && card->setupButton()->isActive() &&
           card->setupButton()->toolTipMsg() == QStringLiteral("设置");
}

// Starts the program as main() does, in the current directory, and shows its window; no
// error may be logged on the way.
void startProgram(const LogCapture &log, std::unique_ptr<MyApp> &app)
{
    VlApplication::runStartup();
    QCOMPARE(log.withTag(QStringLiteral("MDATA")), QStringList());
    app = std::make_unique<MyApp>();
    app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    QVERIFY(waitForLayout(app->home()->listPane()));
}

} // namespace

class TestWholeProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void storedCardsAppear();
    void cardOpensTabRecordingAndPort();
    void scriptRuleKeepsProtocolState();
    void plainAndEchoRulesAnswer();
    void viewShowsHexAndTimeStamps();
    void quickButtonsAndSendBoxSend();
    void autoReplyChosenWithTheButton();
    void disconnectWritesReceiveFileAndScriptLog();
    void dataFilesHoldEveryChange();
    void peerVanishesMidStream();
    void runawayScriptsAreStopped();
    void restartShowsTheSameState();

private:
    PageMain *page() const { return m_app->home(); }
    ItemComCard *card(const QString &id) const { return cardOf(page(), id); }
    PnlCom *panel(const QString &id) const { return panelOf(page(), id); }
    QByteArray exchange(int port, const QByteArray &frame, qsizetype expected,
                        int timeoutMs = 3000);
    // What the view of port entry A shows, masked, compared with what the session expects.
    bool viewOfAIsExpected();
    QString templatePath(const QString &name) const { return m_dir.filePath(name); }

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    LogCapture m_log;
    QString m_previousDir;
    std::unique_ptr<MyApp> m_app;
    // The receive text of entry A as it should read with its time stamps masked.
    QString m_expectA;
    qint64 m_peerSentA = 0;
    qint64 m_programSentA = 0;
    int m_goodFrames = 0;
};

void TestWholeProgram::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(3, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("mdata")));
    QVERIFY(dir.mkpath(QStringLiteral("scripts")));

    const Json comList = preparedComList();

    const std::string scripts = dir.filePath(QStringLiteral("scripts/")).toStdString();
    const Json autoReply = Json::array(
        {Json{{"name", "device"},
              {"autoReply",
               Json::array({rule(4, nullptr, nullptr, false, false, scripts + "proto.js"),
                            rule(0, "ping", "pong", true, false, nullptr),
                            rule(1, "EC", nullptr, false, true, nullptr)})}},
         Json{{"name", "runaway"},
              {"autoReply",
               Json::array({rule(4, nullptr, nullptr, false, false, scripts + "loop.js"),
                            rule(4, nullptr, nullptr, false, false, scripts + "alloc.js"),
                            rule(10, nullptr, "ok", false, false, nullptr)})}}});
    const Json quick = Json::array(
        {quickCmd(true, "AT", "41 54", true, true), quickCmd(false, "", "", false, false)});
    const Json config =
        Json{{"fileLog", templatePath(QStringLiteral("logs/recv_%S_%Y.log")).toStdString()},
             {"fileJsLog", templatePath(QStringLiteral("logs/js_%S.log")).toStdString()}};

    const QString mdata = dir.filePath(QStringLiteral("mdata/"));
    QVERIFY(TestFiles::write(mdata + "comList.jsn", QByteArray::fromStdString(comList.dump())));
    QVERIFY(TestFiles::write(mdata + "autoReply.jsn", QByteArray::fromStdString(autoReply.dump())));
    QVERIFY(TestFiles::write(mdata + "quckCmd.jsn", QByteArray::fromStdString(quick.dump())));
    QVERIFY(TestFiles::write(mdata + "config.jsn", QByteArray::fromStdString(config.dump())));
    QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("scripts/proto.js")), kProtocolScript));
    QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("scripts/loop.js")), kLoopScript));
    QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("scripts/alloc.js")), kAllocScript));

    // As the program starts: in its working directory, the start-up steps, then the window.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    startProgram(m_log, m_app);
}

void TestWholeProgram::cleanupTestCase()
{
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    QDir::setCurrent(m_previousDir);
}

QByteArray TestWholeProgram::exchange(int port, const QByteArray &frame, qsizetype expected,
                                      int timeoutMs)
{
    if (!m_ports.writePeer(port, frame))
        return "write failed";
    return m_ports.collectPeer(port, int(expected), timeoutMs);
}

bool TestWholeProgram::viewOfAIsExpected()
{
    PnlCom *pnl = panel(kIdA);
    return pnl && QTest::qWaitFor(
                      [&] { return maskTimes(pnl->recvController().text()) == m_expectA; }, 3000);
}

void TestWholeProgram::storedCardsAppear()
{
    const QList<ItemComCard *> &cards = page()->listPane()->cards();
    QCOMPARE(cards.size(), 3);
    QStringList names;
    QStringList parameters;
    for (const ItemComCard *c : cards) {
        names << c->nameLabel()->text();
        parameters << c->parametersLabel()->text();
        QVERIFY(cardShowsOpen(c, false));
        QCOMPARE(c->recvCountLabel()->text(), QStringLiteral("0"));
    }
    QCOMPARE(names, (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1),
                                 VirtualPorts::portName(2)}));
    QCOMPARE(parameters, (QStringList{"9600,8,1,N", "115200,7,2,E", "115200,8,1,N"}));
    // No tab until a card is tapped.
    QVERIFY(qobject_cast<PnlRight *>(page()->rightPane())->showComs().isEmpty());
}

void TestWholeProgram::cardOpensTabRecordingAndPort()
{
    ItemComCard *cardA = card(kIdA);
    tap(cardA);
    QTRY_VERIFY(panel(kIdA));
    auto *right = qobject_cast<PnlRight *>(page()->rightPane());
    QCOMPARE(right->titles(), QStringList{VirtualPorts::portName(0)});
    QTRY_COMPARE(right->tabView()->currentPage(), panel(kIdA));
    PnlCom *pnl = panel(kIdA);
    // The stored options: echo on, everything else off; the stored send text; auto-reply on.
    QCOMPARE(toolbarFlags(pnl), (QList<bool>{false, false, true, false}));
    QCOMPARE(pnl->sendSide()->sendBox()->text(), QStringLiteral("stored"));
    QCOMPARE(pnl->autoReplyButton()->button()->label(), QStringLiteral("应答使能"));
    QCOMPARE(pnl->quickButtons()->buttons().first()->child()->toolTip(), QStringLiteral("AT"));

    // Recording: the proposal is the receive template from config.jsn.
    QTest::mouseClick(pnl->toolButton(PnlCom::saveTool)->content(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_app.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("请输入保存的文件"));
    auto *save = bodyOf<DlgComSave>(dialog);
    QVERIFY(save);
    QCOMPARE(save->nameField()->text(), templatePath(QStringLiteral("logs/recv_%S_%Y.log")));
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(toolbarFlags(pnl), (QList<bool>{false, false, true, true}));

    // Open from the card: the port is held with the stored line settings.
    click(cardA->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardA, true));
    QVERIFY(m_ports.isPortOpen(0));
    termios tio;
    QVERIFY(m_ports.portTermios(0, &tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    // Opening with recording on starts the receive file, empty.
    const QString recvFile =
        templatePath(QStringLiteral("logs/recv_ttyV0_%1.log")).arg(QDate::currentDate().year());
    QVERIFY(QFileInfo::exists(recvFile));
    QCOMPARE(QFileInfo(recvFile).size(), 0);
}

void TestWholeProgram::scriptRuleKeepsProtocolState()
{
    // 130 good frames with payloads of 0 to 6 bytes; some arrive corrupted first and are sent
    // again after the refusal, one arrives out of sequence. The answers count on only for
    // good frames in sequence.
    int seq = 0;
    for (int i = 0; i < 130; ++i) {
        QByteArray payload;
        for (int k = 0; k < i % 7; ++k)
            payload.append(char((i * 37 + k * 11) & 0xff));
        const QByteArray frame = request(seq, payload);
        QList<std::pair<QByteArray, QByteArray>> steps;
        if (i % 20 == 7) {
            QByteArray bad = frame;
            bad[bad.size() - 1] = char(bad.back() ^ 0x5a);
            steps.append({bad, bytes({0x15, seq, 2})});
        }
        if (i == 60) {
            const QByteArray ahead = request(seq + 3, payload);
            steps.append({ahead, bytes({0x15, (seq + 3) & 0xff, 1})});
        }
        steps.append({frame, ack(seq, ++m_goodFrames, payload)});
        for (const auto &[sent, answer] : std::as_const(steps)) {
            QCOMPARE(exchange(0, sent, answer.size()), answer);
            m_peerSentA += sent.size();
            m_programSentA += answer.size();
            m_expectA += "[RECV:]" + chars(sent) + "\n[SEND:]" + chars(answer) + "\n";
        }
        seq = (seq + 1) & 0xff;
    }
    // Nothing else was sent, and the view holds every frame and answer in order.
    QCOMPARE(m_ports.collectPeer(0, 1, 200), QByteArray());
    QVERIFY(viewOfAIsExpected());
    ItemComCard *cardA = card(kIdA);
    QTRY_COMPARE(cardA->recvCountLabel()->text(), QString::number(m_peerSentA));
    QTRY_COMPARE(cardA->sendCountLabel()->text(), QString::number(m_programSentA));
}

void TestWholeProgram::plainAndEchoRulesAnswer()
{
    // The script keeps its state over frames it does not answer: the next protocol frame
    // still counts on.
    QCOMPARE(exchange(0, "ping", 5), QByteArray("pong\r"));
    QCOMPARE(exchange(0, "EC:42", 5), QByteArray("EC:42"));
    const QByteArray next = request(130, "z");
    const QByteArray answer = ack(130, ++m_goodFrames, "z");
    QCOMPARE(exchange(0, next, answer.size()), answer);
    // A frame no rule takes gets no answer.
    QCOMPARE(exchange(0, "pin", 1, 300), QByteArray());
    m_peerSentA += 4 + 5 + next.size() + 3;
    m_programSentA += 5 + 5 + answer.size();
    m_expectA += "[RECV:]ping\n[SEND:]pong\r\n[RECV:]EC:42\n[SEND:]EC:42\n";
    m_expectA += "[RECV:]" + chars(next) + "\n[SEND:]" + chars(answer) + "\n[RECV:]pin\n";
    QVERIFY(viewOfAIsExpected());
}

void TestWholeProgram::viewShowsHexAndTimeStamps()
{
    PnlCom *pnl = panel(kIdA);
    QTest::mouseClick(pnl->toolButton(PnlCom::recvHexTool)->content(), Qt::LeftButton);
    QCOMPARE(exchange(0, "ping", 5), QByteArray("pong\r"));
    m_expectA += "[RECV:]70 69 6e 67\n[SEND:]70 6f 6e 67 0d\n";
    QVERIFY(viewOfAIsExpected());
    QTest::mouseClick(pnl->toolButton(PnlCom::timeTool)->content(), Qt::LeftButton);
    QCOMPARE(toolbarFlags(pnl), (QList<bool>{true, true, true, true}));
    QCOMPARE(exchange(0, "ping", 5), QByteArray("pong\r"));
    m_expectA += "[<t> RECV:]70 69 6e 67\n[<t> SEND:]70 6f 6e 67 0d\n";
    QVERIFY(viewOfAIsExpected());

    // Entry B as stored: hex with time stamps and no echo; its tab comes second and in front.
    ItemComCard *cardB = card(kIdB);
    tap(cardB);
    QTRY_VERIFY(panel(kIdB));
    auto *right = qobject_cast<PnlRight *>(page()->rightPane());
    QCOMPARE(right->titles(), (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1)}));
    QTRY_COMPARE(right->tabView()->currentPage(), panel(kIdB));
    QCOMPARE(toolbarFlags(panel(kIdB)), (QList<bool>{true, true, false, false}));
    click(cardB->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardB, true));
    termios tio;
    QVERIFY(m_ports.portTermios(1, &tio));
    QCOMPARE(tio.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), tcflag_t(CS7 | PARENB | CSTOPB));
    QVERIFY(m_ports.writePeer(1, bytes({0x01, 0x02, 0xff})));
    QTRY_COMPARE(maskTimes(panel(kIdB)->recvController().text()),
                 QStringLiteral("[<t>]01 02 ff\n"));
    // Auto-reply is off on B: nothing goes back.
    QCOMPARE(m_ports.collectPeer(1, 1, 200), QByteArray());
    click(cardB->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardB, false));
    m_peerSentA += 8;
    m_programSentA += 10;
}

void TestWholeProgram::quickButtonsAndSendBoxSend()
{
    tap(card(kIdA));
    auto *right = qobject_cast<PnlRight *>(page()->rightPane());
    QTRY_COMPARE(right->tabView()->currentPage(), panel(kIdA));
    PnlCom *pnl = panel(kIdA);
    PnlQuickButtons *quick = pnl->quickButtons();

    // The stored quick command: hex 41 54 with a line feed.
    QTest::mouseClick(quick->buttons().at(0), Qt::LeftButton);
    QCOMPARE(m_ports.collectPeer(0, 3), QByteArray("AT\n"));
    m_expectA += "[<t> SEND:]41 54 0a\n";

    // The send box: the stored text is replaced by typing, Enter sends it.
    QLineEdit *box = pnl->sendSide()->sendBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("hello"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_ports.collectPeer(0, 5), QByteArray("hello"));
    QCOMPARE(box->text(), QString());
    m_expectA += "[<t> SEND:]68 65 6c 6c 6f\n";

    // A new quick command made in its editor from the empty second slot, then sent.
    QTest::mouseClick(quick->buttons().at(1), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_app.get());
    auto *editor = bodyOf<DlgQuickCmdEdit>(dialog);
    QVERIFY(editor);
    QTest::keyClicks(editor->nameRow()->lineEdit(), QStringLiteral("Ver"));
    QTest::keyClicks(editor->sendRow()->lineEdit(), QStringLiteral("VER?"));
    click(editor->returnButton());
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(quick->buttons().at(1)->child()->toolTip(), QStringLiteral("Ver"));
    QTest::mouseClick(quick->buttons().at(1), Qt::LeftButton);
    QCOMPARE(m_ports.collectPeer(0, 5), QByteArray("VER?\n"));
    m_expectA += "[<t> SEND:]56 45 52 3f 0a\n";
    m_programSentA += 3 + 5 + 5;
    QVERIFY(viewOfAIsExpected());
    QTRY_COMPARE(card(kIdA)->sendCountLabel()->text(), QString::number(m_programSentA));
}

void TestWholeProgram::autoReplyChosenWithTheButton()
{
    tap(card(kIdB));
    PnlCom *pnl = panel(kIdB);
    QVERIFY(pnl);
    ItemAutoReplyButton *button = pnl->autoReplyButton();
    QCOMPARE(button->button()->label(), QStringLiteral("应答禁用"));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    DialogOverlay *dialog = waitForDialog(m_app.get());
    auto *select = bodyOf<DlgAutorplSelect>(dialog);
    QVERIFY(select);
    QCOMPARE(dialog->title(), QStringLiteral("选择自动应答"));
    QVERIFY(choose(select->dropdown(), QStringLiteral("device")));
    QTRY_COMPARE(select->selected(), QStringLiteral("device"));
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_app.get()));
    QTRY_COMPARE(button->button()->label(), QStringLiteral("应答使能"));
    QCOMPARE(button->button()->toolTip(), QStringLiteral("自动应答: device"));
}

void TestWholeProgram::disconnectWritesReceiveFileAndScriptLog()
{
    ItemComCard *cardA = card(kIdA);
    click(cardA->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardA, false));
    QTRY_VERIFY(!m_ports.isPortOpen(0));
    // Closed: a quick button only asks for the port.
    QTest::mouseClick(panel(kIdA)->quickButtons()->buttons().at(0), Qt::LeftButton);
    DialogOverlay *alert = waitForDialog(m_app.get());
    QCOMPARE(messageOf(alert), QStringLiteral("请先连接串口!"));
    press(alert, QStringLiteral("close"));
    QVERIFY(waitForNoDialog(m_app.get()));

    // The receive file holds the view's text exactly.
    const QString view = panel(kIdA)->recvController().text();
    QCOMPARE(maskTimes(view), m_expectA);
    const QString recvFile =
        templatePath(QStringLiteral("logs/recv_ttyV0_%1.log")).arg(QDate::currentDate().year());
    QCOMPARE(QString::fromUtf8(TestFiles::read(recvFile)), view);

    // The script log: one line per 25 good frames, stamped with today's date and the time.
    QStringList expected;
    for (int n = 25; n <= m_goodFrames; n += 25)
        expected << QStringLiteral("[<day> <t>]frames=%1").arg(n);
    QCOMPARE(maskStamps(QString::fromUtf8(TestFiles::read(templatePath("logs/js_ttyV0.log")))),
             expected.join(u'\n') + u'\n');
}

void TestWholeProgram::dataFilesHoldEveryChange()
{
    // The prepared list with the changes made in the window.
    Json list = preparedComList();
    list[0]["sstr"] = "hello";
    list[0]["rhex"] = true;
    list[0]["rtimeflag"] = true;
    list[0]["rsave"] = true;
    list[0]["rfilename"] = templatePath(QStringLiteral("logs/recv_%S_%Y.log")).toStdString();
    list[1]["aren"] = true;
    list[1]["arl"] = "device";
    // The file came from before the line, text and check keys: they are written after the
    // others, with their defaults (ANSI colours off for an entry stored without the key).
    for (Json &entry : list) {
        entry["flow"] = 0;
        entry["dtr"] = true;
        entry["rts"] = true;
        entry["reconn"] = true;
        entry["enc"] = "bytes";
        entry["ansi"] = false;
        entry["ansistrip"] = false;
        entry["ctrlvis"] = false;
        entry["eol"] = "lf";
        entry["chk"] = "";
        entry["chkBE"] = false;
        entry["chkFrom"] = 0;
        entry["chkSkipEnd"] = 0;
        entry["rchk"] = "";
        entry["rchkBE"] = false;
        entry["arChkOnly"] = false;
    }
    // Written compactly, keys in their order.
    QCOMPARE(TestFiles::read(MConfig::instance().dataPath(QStringLiteral("comList.jsn"))),
             QByteArray::fromStdString(list.dump()));

    Json quick = Json::array(
        {quickCmd(true, "AT", "41 54", true, true), quickCmd(true, "Ver", "VER?", false, true)});
    for (int i = 2; i < 10; ++i)
        quick.push_back(quickCmd(false, "", "", false, false));
    // The check keys come after the others, with their defaults.
    for (Json &cmd : quick) {
        cmd["chk"] = "";
        cmd["chkBE"] = false;
        cmd["chkFrom"] = 0;
        cmd["chkSkipEnd"] = 0;
    }
    QCOMPARE(TestFiles::read(MConfig::instance().dataPath(QStringLiteral("quckCmd.jsn"))),
             QByteArray::fromStdString(quick.dump()));
    // Nothing changed the lists and the templates: their files are as prepared.
    const Json lists = readJson(MConfig::instance().dataPath(QStringLiteral("autoReply.jsn")));
    QCOMPARE(lists.size(), size_t(2));
    QCOMPARE(lists[0]["autoReply"].size(), size_t(3));
    const Json config = readJson(MConfig::instance().dataPath(QStringLiteral("config.jsn")));
    QCOMPARE(QString::fromStdString(config["fileJsLog"].get<std::string>()),
             templatePath(QStringLiteral("logs/js_%S.log")));
}

void TestWholeProgram::peerVanishesMidStream()
{
    ItemComCard *cardB = card(kIdB);
    tap(cardB);
    PnlCom *pnl = panel(kIdB);
    QVERIFY(pnl);
    click(cardB->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardB, true));
    m_log.clear();
    // The counter goes on from the earlier connection.
    const qint64 before = ComManager::instance().coms.at(1)->comState.recvCount;
    // A stream without pauses, the device end closing right after the last write, while the
    // program is still reading.
    QByteArray chunk(4096, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i & 0xff);
    for (int i = 0; i < 16; ++i)
        QVERIFY(m_ports.writePeer(1, chunk));
    m_ports.closePeer(1);
    // The entry waits for its device.
    QTRY_VERIFY(cardShowsWaiting(cardB));
    QVERIFY(!ComManager::instance().coms.at(1)->isConnected());
    // Whatever the port's threads handed over before they stopped has been taken.
    QVERIFY(BusRecorder::waitForDelivery());
    const QStringList errors = m_log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(VirtualPorts::portName(1)), qPrintable(errors.first()));
    QVERIFY(!pnl->sendSide()->sendButton()->isActive());
    const qint64 received = ComManager::instance().coms.at(1)->comState.recvCount;
    // Bytes still in the pseudo terminal when its device end closed may be lost; no more
    // than were written are counted.
    QVERIFY2(received - before <= 16 * chunk.size(), qPrintable(QString::number(received - before)));

    // Plugged in again, the port opens by itself and data flow again.
    QString error;
    QVERIFY2(m_ports.replug(1, &error), qPrintable(error));
    QTRY_VERIFY(cardShowsOpen(cardB, true));
    QTRY_VERIFY(pnl->recvController().text().endsWith(
        QStringLiteral("*** 设备已重新接入: %1 ***\n").arg(VirtualPorts::portName(1))));
    QTest::mouseClick(pnl->toolButton(PnlCom::cleanTool)->content(), Qt::LeftButton);
    QVERIFY(m_ports.writePeer(1, "xyz"));
    QTRY_COMPARE(maskTimes(pnl->recvController().text()), QStringLiteral("[<t>]78 79 7a\n"));
    QTRY_COMPARE(cardB->recvCountLabel()->text(), QString::number(received + 3));
    // Its list answers again too.
    QCOMPARE(exchange(1, "ping", 5), QByteArray("pong\r"));
    click(cardB->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardB, false));
    QCOMPARE(m_log.withTag(QStringLiteral("MDATA")).size(), 1);
}

void TestWholeProgram::runawayScriptsAreStopped()
{
    ItemComCard *cardC = card(kIdC);
    click(cardC->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardC, true));
    m_log.clear();
    // Rules in order: the looping script ('l'), the allocating script ('m'), "ok" for any
    // frame. A stopped script answers nothing; the rules after it still answer. The
    // allocating script, stopped twice in a row, is paused for the last frame.
    const QList<std::pair<QByteArray, QByteArray>> steps = {
        {"n", "lmok"}, {"L", "mok"}, {"M", "lok"}, {"LM", "ok"}, {"n", "lok"}};
    for (const auto &[frame, answer] : steps) {
        QCOMPARE(exchange(2, frame, answer.size(), 10000), answer);
        // The window handles events between frames: queued work runs, a click is taken.
        bool ran = false;
        QMetaObject::invokeMethod(
            m_app.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
    }
    QCOMPARE(m_ports.collectPeer(2, 1, 200), QByteArray());
    const QString shown = ComManager::instance().coms.at(2)->recvText();
    QCOMPARE(shown.count(QStringLiteral("*** 脚本被中止，暂停 10 秒 ***")), 1);
    click(cardC->cleanButton());
    QCOMPARE(cardC->recvCountLabel()->text(), QStringLiteral("0"));
    QCOMPARE(cardC->sendCountLabel()->text(), QStringLiteral("0"));

    // Each stopped run is logged once: two loops stopped by the time limit, two allocations by
    // the memory limit.
    const QStringList errors = m_log.withTag(QStringLiteral("MDATA"));
    QCOMPARE(errors.size(), 4);
    QCOMPARE(errors.filter(QStringLiteral("loop.js")).size(), 2);
    QCOMPARE(errors.filter(QStringLiteral("alloc.js")).size(), 2);
    QCOMPARE(errors.filter(QStringLiteral("stopped after")).size(), 2);
    QCOMPARE(errors.filter(QStringLiteral("out of memory")).size(), 2);
    click(cardC->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardC, false));
}

void TestWholeProgram::restartShowsTheSameState()
{
    // The same program started again in the same directory, as a second process in this
    // namespace on the ports this one holds; it checks its own window and connects entry A,
    // whose restored list answers the device here.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartEnv), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(m_dir.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    const auto output = [&child] { return QString::fromLocal8Bit(child.readAll()); };
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return m_ports.isPortOpen(0) || child.state() == QProcess::NotRunning; }, 20000),
        "the restarted program did not open port A");
    QVERIFY2(m_ports.isPortOpen(0), qPrintable(output()));
    QCOMPARE(exchange(0, "ping", 5, 5000), QByteArray("pong\r"));
    QVERIFY(child.waitForFinished(30000));
    const QString log = output();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(log));
}

// The second process: the program restarted in the directory the first one left.
class TestRestartedProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardsAsSaved();
    void terminalsAsSaved();
    void answersWithTheRestoredList();

private:
    PageMain *page() const { return m_app->home(); }

    LogCapture m_log;
    std::unique_ptr<MyApp> m_app;
};

void TestRestartedProgram::initTestCase()
{
    startProgram(m_log, m_app);
}

void TestRestartedProgram::cardsAsSaved()
{
    QStringList names;
    QStringList parameters;
    for (const ItemComCard *c : page()->listPane()->cards()) {
        names << c->nameLabel()->text();
        parameters << c->parametersLabel()->text();
        QVERIFY(cardShowsOpen(c, false));
    }
    QCOMPARE(names, (QStringList{VirtualPorts::portName(0), VirtualPorts::portName(1),
                                 VirtualPorts::portName(2)}));
    QCOMPARE(parameters, (QStringList{"9600,8,1,N", "115200,7,2,E", "115200,8,1,N"}));
}

void TestRestartedProgram::terminalsAsSaved()
{
    tap(cardOf(page(), kIdB));
    QTRY_VERIFY(panelOf(page(), kIdB));
    PnlCom *b = panelOf(page(), kIdB);
    QCOMPARE(toolbarFlags(b), (QList<bool>{true, true, false, false}));
    QCOMPARE(b->autoReplyButton()->button()->label(), QStringLiteral("应答使能"));

    tap(cardOf(page(), kIdA));
    QTRY_VERIFY(panelOf(page(), kIdA));
    PnlCom *a = panelOf(page(), kIdA);
    QCOMPARE(toolbarFlags(a), (QList<bool>{true, true, true, true}));
    QCOMPARE(a->sendSide()->sendBox()->text(), QStringLiteral("hello"));
    QCOMPARE(a->autoReplyButton()->button()->label(), QStringLiteral("应答使能"));
    QCOMPARE(a->autoReplyButton()->button()->toolTip(), QStringLiteral("自动应答: device"));
    const QList<ItemMouseRegion *> &quick = a->quickButtons()->buttons();
    QCOMPARE(quick.size(), 10);
    QCOMPARE(quick.at(0)->child()->toolTip(), QStringLiteral("AT"));
    QCOMPARE(quick.at(1)->child()->toolTip(), QStringLiteral("Ver"));
    // Nothing received yet in this run.
    QCOMPARE(a->recvController().text(), QString());
}

void TestRestartedProgram::answersWithTheRestoredList()
{
    ItemComCard *cardA = cardOf(page(), kIdA);
    click(cardA->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardA, true));
    // The first process sends "ping" once the port is open.
    PnlCom *a = panelOf(page(), kIdA);
    QTRY_COMPARE_WITH_TIMEOUT(maskTimes(a->recvController().text()),
                              QStringLiteral("[<t> RECV:]70 69 6e 67\n[<t> SEND:]70 6f 6e 67 0d\n"),
                              10000);
    click(cardA->connectButton());
    QTRY_VERIFY(cardShowsOpen(cardA, false));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kRestartEnv)) {
        VlApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        // As the program makes them: after the application, before the window.
        Managers managers;
        TestRestartedProgram restarted;
        return QTest::qExec(&restarted, argc, argv);
    }
    QString vportsError;
    if (!VirtualPorts::enterPrivateNamespace(&vportsError)) {
        fprintf(stderr, "virtual ports: %s\n", qPrintable(vportsError));
        return 1;
    }
    VlApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Managers managers;
    TestWholeProgram tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_whole_program.moc"
