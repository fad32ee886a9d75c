// The program's command line, run as the built program (VL_PROGRAM) in a child process with no
// display (neither DISPLAY nor QT_QPA_PLATFORM set): --headless on virtual serial ports (the
// entries answer their peers, --port picks entries, SIGTERM writes the receive file out, an
// unopenable port ends it with status 3 unless --keep-going, a lost port is reported, error
// lines reach the log viewer over UDP, the data files stay as they were), --replay against a
// table of frames files, --list-ports, and --help, --version and wrong command lines.

#include "support/test_files.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com_options.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

#include <csignal>

namespace {

using Json = nlohmann::ordered_json;

const QStringList kDataFiles{"comList.jsn", "config.jsn", "autoReply.jsn", "quckCmd.jsn"};

// A script rule that counts frames in its state, logs each and answers 06 and the count.
const char kCountingScript[] = "function parse(frame, state) {\n"
                               "  var n = state === null ? 1 : state.n + 1;\n"
                               "  return {rpl: [0x06, n], log: 'frame ' + n, n: n};\n"
                               "}\n";

// The built program in a child process, in a working folder of its own, with no display and
// the virtual ports' ioctl shim preloaded (after the sanitizer runtime in a sanitizer build).
class Program {
public:
    Program(const QString &workDir, const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable("VL_CHILD_PRELOAD"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workDir);
    }

    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QStringList &args, const QByteArray &input = {})
    {
        m_process.start(qEnvironmentVariable("VL_PROGRAM"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        if (!input.isEmpty())
            m_process.write(input);
        m_process.closeWriteChannel();
        return true;
    }

    // The first line of standard output (or standard error) matching pattern, as soon as it
    // is there; empty after timeoutMs or when the program ends without it.
    QString waitForLine(const QString &pattern, int timeoutMs = 15000, bool errors = false)
    {
        const QRegularExpression expression(pattern);
        const QDeadlineTimer deadline(timeoutMs);
        // The channel waited on.
        m_process.setReadChannel(errors ? QProcess::StandardError : QProcess::StandardOutput);
        for (;;) {
            take();
            for (const QString &line : (errors ? m_err : m_out).split(u'\n')) {
                if (expression.match(line).hasMatch())
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    // The exit status once it has ended; -1 when it crashed or did not end in time.
    int finish(int timeoutMs = 20000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        take();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return finish();
    }

    // Standard output goes to reader (started after the program) instead.
    void pipeOutputTo(QProcess &reader) { m_process.setStandardOutputProcess(&reader); }

    const QString &out() const { return m_out; }
    const QString &err() const { return m_err; }
    // Both outputs, for failure messages.
    QByteArray both() const { return (m_out + QStringLiteral("\n--- stderr:\n") + m_err).toUtf8(); }

private:
    void take()
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }

    QProcess m_process;
    QString m_out;
    QString m_err;
};

// A working folder with the program's data files, written the way the program writes them.
class DataFolder {
public:
    DataFolder() { QDir(m_dir.path()).mkpath(QStringLiteral("home")); }

    bool isValid() const { return m_dir.isValid() && QFileInfo(home()).isDir(); }
    QString path(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    QString home() const { return path(QStringLiteral("home")); }

    // A port entry on port; answers with the list when one is named; records to
    // testLog/<port>.log when record is set.
    Json entry(const QString &id, const QString &port, const QString &list = {},
               bool autoReply = true, bool record = false) const
    {
        ComOptions options;
        options.id = id;
        options.com = port;
        options.gapTime = 10;
        if (!list.isEmpty()) {
            options.autoReplyName = list;
            options.autoReplyEnable = autoReply;
        }
        options.recvSave = record;
        options.recvFileName = path(QStringLiteral("testLog/S_%S.log"));
        return options.toJson();
    }

    // A script file in the folder; its path.
    QString script(const QString &name, const QByteArray &code) const
    {
        TestFiles::write(path(name), code);
        return path(name);
    }

    static Json scriptList(const QString &name, const QString &script)
    {
        AutoReply::Fields fields;
        fields.matchType = AutoReply::MatchType::Script;
        fields.sendScriptFile = script;
        return AutoReplyList(name, {std::make_shared<AutoReply>(fields)}).toJson();
    }

    // A list answering frames that start with match (hex) with reply (hex).
    static Json plainList(const QString &name, const QString &match, const QString &reply)
    {
        AutoReply::Fields fields;
        fields.matchType = AutoReply::MatchType::Head;
        fields.recvMatch = match;
        fields.recvMatchHex = true;
        fields.sendStr = reply;
        fields.sendHex = true;
        return AutoReplyList(name, {std::make_shared<AutoReply>(fields)}).toJson();
    }

    // Writes the four data files: the entries, the lists, the settings and no quick commands.
    bool write(const Json &entries, const Json &lists) const
    {
        Json config = Json::object();
        config["fileLog"] = path(QStringLiteral("testLog/S_%S.log")).toStdString();
        config["fileJsLog"] = path(QStringLiteral("testLog/jsLog_%S.log")).toStdString();
        return QDir(path()).mkpath(QStringLiteral("mdata")) &&
               TestFiles::write(path("mdata/comList.jsn"),
                                QByteArray::fromStdString(entries.dump())) &&
               TestFiles::write(path("mdata/autoReply.jsn"),
                                QByteArray::fromStdString(lists.dump())) &&
               TestFiles::write(path("mdata/config.jsn"),
                                QByteArray::fromStdString(config.dump())) &&
               TestFiles::write(path("mdata/quckCmd.jsn"), "[]");
    }

    // The data folder's files and their contents.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        const QDir data(path(QStringLiteral("mdata")));
        for (const QString &name : data.entryList(QDir::Files | QDir::Hidden))
            files.insert(name, TestFiles::read(data.filePath(name)));
        return files;
    }

private:
    QTemporaryDir m_dir;
};

QString connectedLine(const QString &port)
{
    return QStringLiteral(R"(^\[[-0-9 :.]+\] 已连接 %1 \()").arg(QRegularExpression::escape(port));
}

const QString kRunning = QStringLiteral(R"(^\[[-0-9 :.]+\] 运行中: (\d+) 个端口已连接)");

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT

private slots:
    void entriesWithAutoReplyAnswer();
    void portOptionPicksEntries();
    void portOptionNamingNoEntry();
    void unopenablePort();
    void lostPortIsReported();
    void outputReaderGoneLeavesItRunning();
    void errorLinesGoToTheLogViewer();
    void replay_data();
    void replay();
    void replayFromStandardInput();
    void listPorts();
    void commandLine_data();
    void commandLine();
};

void TestHeadless::entriesWithAutoReplyAnswer()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(3, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    const QString script = folder.script("count.js", kCountingScript);
    QVERIFY(
        folder.write(Json::array({folder.entry("0000000000a0", "/dev/ttyV0", "count", true, true),
                                  folder.entry("0000000000a1", "/dev/ttyV1", "plain"),
                                  folder.entry("0000000000a2", "/dev/ttyV2", "plain", false)}),
                     Json::array({DataFolder::scriptList("count", script),
                                  DataFolder::plainList("plain", "01 03", "01 83 02")})));
    const auto before = folder.snapshot();

    Program program(folder.path(), folder.home());
    QVERIFY(program.start({"--headless"}));
    const QString running = program.waitForLine(kRunning);
    QVERIFY2(!running.isEmpty(), program.both());
    QCOMPARE(QRegularExpression(kRunning).match(running).captured(1), QStringLiteral("2"));
    QVERIFY(!program.waitForLine(connectedLine("/dev/ttyV0")).isEmpty());
    QVERIFY(!program.waitForLine(connectedLine("/dev/ttyV1")).isEmpty());
    QVERIFY(!program.out().contains(QStringLiteral("/dev/ttyV2")));
    QVERIFY(ports.isPortOpen(0) && ports.isPortOpen(1));
    QVERIFY(!ports.isPortOpen(2));

    // The script keeps its count from frame to frame; the plain list answers its frames.
    QByteArray received;
    for (int n = 1; n <= 3; ++n) {
        const QByteArray frame = QByteArrayLiteral("ping ") + QByteArray::number(n) + '\n';
        QVERIFY(ports.writePeer(0, frame));
        QCOMPARE(ports.readPeer(0, 2, 5000).toHex(),
                 QByteArray("06") + QByteArray::number(n).rightJustified(2, '0'));
        received += frame;
        QVERIFY(ports.writePeer(1, QByteArray::fromHex("0103000a")));
        QCOMPARE(ports.readPeer(1, 3, 5000), QByteArray::fromHex("018302"));
    }

    // The last frame's text may still wait in memory: the end writes it out.
    QCOMPARE(program.terminate(), 0);
    QCOMPARE(TestFiles::read(folder.path("testLog/S_ttyV0.log")), received);
    const QString log = QString::fromUtf8(TestFiles::read(folder.path("testLog/jsLog_ttyV0.log")));
    QCOMPARE(log.count(QRegularExpression(R"(^\[[-0-9 :.]+\]frame \d$)",
                                          QRegularExpression::MultilineOption)),
             3);
    QVERIFY(log.endsWith(QStringLiteral("]frame 3\n")));
    QVERIFY2(program.out().contains(QRegularExpression(R"(已断开 /dev/ttyV0 )")), program.both());
    QVERIFY(program.out().contains(QRegularExpression(R"(已断开 /dev/ttyV1 )")));
    QVERIFY(!ports.isPortOpen(0));
    // Nothing is edited headless: the data files are as they were, and no other file is there.
    QCOMPARE(folder.snapshot(), before);
}

void TestHeadless::portOptionPicksEntries()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(3, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    // Entry 2 has auto-reply off: picked by its id it is connected, records, and answers
    // nothing.
    QVERIFY(folder.write(
        Json::array({folder.entry("0000000000b0", "/dev/ttyV0", "plain"),
                     folder.entry("0000000000b1", "/dev/ttyV1", "plain"),
                     folder.entry("0000000000b2", "/dev/ttyV2", "plain", false, true)}),
        Json::array({DataFolder::plainList("plain", "", "4f 4b")})));
    const auto before = folder.snapshot();

    Program program(folder.path(), folder.home());
    QVERIFY(program.start(
        {"--headless", "--port", "/dev/ttyV1", "--port", "0000000000b2", "--port", "/dev/ttyV1"}));
    const QString running = program.waitForLine(kRunning);
    QVERIFY2(!running.isEmpty(), program.both());
    QCOMPARE(QRegularExpression(kRunning).match(running).captured(1), QStringLiteral("2"));
    QVERIFY(!ports.isPortOpen(0));
    QVERIFY(ports.isPortOpen(1) && ports.isPortOpen(2));
    QVERIFY(program.out().contains(QStringLiteral("自动回复关")));

    QVERIFY(ports.writePeer(1, "x"));
    QCOMPARE(ports.readPeer(1, 2, 5000), QByteArray("OK"));
    QVERIFY(ports.writePeer(2, "quiet"));
    QTRY_COMPARE_WITH_TIMEOUT(TestFiles::read(folder.path("testLog/S_ttyV2.log")),
                              QByteArray("quiet"), 5000);
    QCOMPARE(ports.unreadAtPeer(2), 0);
    QCOMPARE(program.terminate(), 0);
    QCOMPARE(folder.snapshot(), before);
}

void TestHeadless::portOptionNamingNoEntry()
{
    DataFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(Json::array({folder.entry("0000000000c0", "/dev/ttyV0", "plain"),
                                      folder.entry("0000000000c1", "/dev/ttyV0", "plain")}),
                         Json::array({DataFolder::plainList("plain", "", "4f 4b")})));
    {
        Program program(folder.path(), folder.home());
        QVERIFY(program.start({"--headless", "--port", "/dev/ttyV7"}));
        QCOMPARE(program.finish(), 2);
        QVERIFY2(program.err().contains(QStringLiteral("--port /dev/ttyV7")), program.both());
    }
    {
        // Two entries by one port name: the ids tell them apart.
        Program program(folder.path(), folder.home());
        QVERIFY(program.start({"--headless", "--port", "/dev/ttyV0"}));
        QCOMPARE(program.finish(), 2);
        QVERIFY2(program.err().contains(QStringLiteral("0000000000c0, 0000000000c1")),
                 program.both());
    }
}

void TestHeadless::unopenablePort()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(2, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(Json::array({folder.entry("0000000000d0", "/dev/ttyV0", "plain"),
                                      folder.entry("0000000000d9", "/dev/ttyV9", "plain"),
                                      folder.entry("0000000000d1", "/dev/ttyV1", "plain")}),
                         Json::array({DataFolder::plainList("plain", "", "4f 4b")})));
    const auto before = folder.snapshot();
    {
        Program program(folder.path(), folder.home());
        QVERIFY(program.start({"--headless"}));
        QCOMPARE(program.finish(), 3);
        QVERIFY2(program.err().contains(
                     QRegularExpression(R"(连接失败 /dev/ttyV9 \(id 0000000000d9\))")),
                 program.both());
        QVERIFY(!program.out().contains(QStringLiteral("运行中")));
        QVERIFY(!ports.isPortOpen(0) && !ports.isPortOpen(1));
    }
    {
        Program program(folder.path(), folder.home());
        QVERIFY(program.start({"--headless", "--keep-going"}));
        const QString running = program.waitForLine(kRunning);
        QVERIFY2(!running.isEmpty(), program.both());
        QCOMPARE(QRegularExpression(kRunning).match(running).captured(1), QStringLiteral("2"));
        QVERIFY(program.err().contains(QStringLiteral("连接失败 /dev/ttyV9")));
        for (int port : {0, 1}) {
            QVERIFY(ports.writePeer(port, "?"));
            QCOMPARE(ports.readPeer(port, 2, 5000), QByteArray("OK"));
        }
        QCOMPARE(program.terminate(), 0);
    }
    QCOMPARE(folder.snapshot(), before);
}

void TestHeadless::lostPortIsReported()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(2, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(Json::array({folder.entry("0000000000e0", "/dev/ttyV0", "plain"),
                                      folder.entry("0000000000e1", "/dev/ttyV1", "plain")}),
                         Json::array({DataFolder::plainList("plain", "", "4f 4b")})));
    Program program(folder.path(), folder.home());
    QVERIFY(program.start({"--headless"}));
    QVERIFY2(!program.waitForLine(kRunning).isEmpty(), program.both());

    ports.closePeer(0);
    QVERIFY2(!program.waitForLine(R"(^\[[-0-9 :.]+\] 端口丢失 /dev/ttyV0 \(id 0000000000e0\))")
                  .isEmpty(),
             program.both());
    // The other port goes on answering.
    QVERIFY(ports.writePeer(1, "?"));
    QCOMPARE(ports.readPeer(1, 2, 5000), QByteArray("OK"));
    QCOMPARE(program.terminate(), 0);
    QVERIFY(!program.out().contains(QStringLiteral("已断开 /dev/ttyV0")));
    QVERIFY(program.out().contains(QStringLiteral("已断开 /dev/ttyV1")));
}

void TestHeadless::outputReaderGoneLeavesItRunning()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(2, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(Json::array({folder.entry("0000000000e0", "/dev/ttyV0", "plain"),
                                      folder.entry("0000000000e1", "/dev/ttyV1", "plain")}),
                         Json::array({DataFolder::plainList("plain", "", "4f 4b")})));
    // The output goes into a pipe whose reader leaves after the first three lines.
    Program program(folder.path(), folder.home());
    QProcess head;
    program.pipeOutputTo(head);
    QVERIFY(program.start({"--headless"}));
    head.start(QStringLiteral("head"), {"-n", "3"});
    QVERIFY(head.waitForFinished(15000));
    QVERIFY2(QString::fromUtf8(head.readAllStandardOutput()).contains(QStringLiteral("运行中")),
             program.both());
    // The loss line meets the closed pipe; the simulator goes on.
    ports.closePeer(0);
    QVERIFY2(!program.waitForLine(R"(^\[error\]MDATA::/dev/ttyV0: )", 15000, true).isEmpty(),
             program.both());
    QVERIFY(ports.writePeer(1, "?"));
    QCOMPARE(ports.readPeer(1, 2, 5000), QByteArray("OK"));
    QCOMPARE(program.terminate(), 0);
}

void TestHeadless::errorLinesGoToTheLogViewer()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(1, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    QUdpSocket viewer;
    QVERIFY(viewer.bind(QHostAddress::LocalHost, 0));
    QVERIFY(QDir(folder.home()).mkpath(QStringLiteral("Documents/quarrydesk")));
    QVERIFY(TestFiles::write(
        folder.home() + QStringLiteral("/Documents/quarrydesk/mlog.prof"),
        "udpDebugEnable=TRUE\nudpLogPort=" + QByteArray::number(viewer.localPort()) + '\n'));
    // A reply of the wrong shape fails the frame with an error line.
    const QString script =
        folder.script("shape.js", "function parse(frame, state) { return {rpl: 5}; }\n");
    QVERIFY(folder.write(Json::array({folder.entry("0000000000f0", "/dev/ttyV0", "shape")}),
                         Json::array({DataFolder::scriptList("shape", script)})));

    Program program(folder.path(), folder.home());
    QVERIFY(program.start({"--headless"}));
    QVERIFY2(!program.waitForLine(kRunning).isEmpty(), program.both());
    QVERIFY(ports.writePeer(0, "x"));
    QTRY_VERIFY_WITH_TIMEOUT(viewer.hasPendingDatagrams(), 10000);
    const QByteArray datagram = viewer.receiveDatagram().data();
    QVERIFY2(datagram.startsWith("[error]MDATA::") && datagram.contains("\"rpl\" is not an array"),
             datagram.constData());
    QCOMPARE(program.terminate(), 0);
    QVERIFY(program.err().contains(QStringLiteral("[error]MDATA::")));
}

void TestHeadless::replay_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");

    QTest::newRow("plain rules")
        << QByteArray() << true << QByteArray("# two requests\n01 03 00 00 00 0A C5 CD\n\n02 01\n")
        << QStringList() << 0
        << QStringList{"帧 1 (第 2 行): 01 03 00 00 00 0a c5 cd\n  回复 1: 01 83 02",
                       "帧 2 (第 4 行): 02 01\n  无回复", "共 2 帧, 0 帧有脚本错误"}
        << QStringList();
    QTest::newRow("script with state")
        << QByteArray(kCountingScript) << false << QByteArray("01\n02\n03\n") << QStringList() << 0
        << QStringList{"帧 1 (第 1 行): 01\n  回复 1: 06 01\n  日志: frame 1\n  状态: {\"n\":1}",
                       "帧 3 (第 3 行): 03\n  回复 1: 06 03\n  日志: frame 3\n  状态: {\"n\":3}",
                       "共 3 帧, 0 帧有脚本错误"}
        << QStringList();
    QTest::newRow("script that throws")
        << QByteArray("function parse(frame, state) {\n"
                      "  if (frame[0] === 2)\n"
                      "    throw new RangeError('no register ' + frame[0]);\n"
                      "  return [frame[0]];\n"
                      "}\n")
        << false << QByteArray("01\n02\n03\n") << QStringList() << 1
        << QStringList{"帧 1 (第 1 行): 01\n  回复 1: 01",
                       "帧 2 (第 2 行): 02\n  脚本错误 (规则 1, script.js 第 3 行): RangeError: no "
                       "register 2\n      at parse (script.js:3)",
                       "帧 3 (第 3 行): 03\n  回复 1: 03", "共 3 帧, 1 帧有脚本错误"}
        << QStringList();
    QTest::newRow("malformed hex line")
        << QByteArray(kCountingScript) << false << QByteArray("01 02\n\n01 0g 03\n")
        << QStringList() << 1 << QStringList()
        << QStringList{"frames 第 3 行: “0g”不是十六进制字节"};
    QTest::newRow("text frames")
        << QByteArray("function parse(f, s) { return f.length == 2 ? [0x4f, 0x4b] : []; }\n")
        << false << QByteArray("AT\r\nATI\r\n") << QStringList{"--text"} << 0
        << QStringList{"帧 1 (第 1 行): \"AT\" (41 54)\n  回复 1: 4f 4b",
                       "帧 2 (第 2 行): \"ATI\" (41 54 49)\n  无回复"}
        << QStringList();
    QTest::newRow("no such list") << QByteArray(kCountingScript) << false << QByteArray("01\n")
                                  << QStringList{"--list", "nothing"} << 1 << QStringList()
                                  << QStringList{"没有名为“nothing”的自动回复列表"};
    QTest::newRow("no frames file")
        << QByteArray(kCountingScript) << false << QByteArray() << QStringList() << 1
        << QStringList() << QStringList{"找不到帧文件 frames"};
}

void TestHeadless::replay()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, plain);
    QFETCH(QByteArray, frames);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);

    DataFolder folder;
    QVERIFY(folder.isValid());
    // The script's path as written in the rule, relative to the working folder.
    if (!script.isEmpty())
        folder.script("script.js", script);
    QVERIFY(folder.write(Json::array(),
                         Json::array({plain ? DataFolder::plainList("device", "01 03", "01 83 02")
                                            : DataFolder::scriptList("device", "script.js")})));
    if (!frames.isEmpty())
        QVERIFY(TestFiles::write(folder.path("frames"), frames));
    const auto before = folder.snapshot();

    Program program(folder.path(), folder.home());
    QVERIFY(program.start(QStringList{"--replay", "frames", "--list", "device"} + extra));
    QCOMPARE(program.finish(), status);
    for (const QString &part : out)
        QVERIFY2(program.out().contains(part), program.both());
    for (const QString &part : err)
        QVERIFY2(program.err().contains(part), program.both());
    QCOMPARE(folder.snapshot(), before);
    QVERIFY(!QFileInfo::exists(folder.path("testLog")));
}

void TestHeadless::replayFromStandardInput()
{
    DataFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(Json::array(), Json::array({DataFolder::plainList("device", "", "aa")})));
    Program program(folder.path(), folder.home());
    QVERIFY(program.start({"--replay", "-", "--list", "device"}, "01\n02\n"));
    QCOMPARE(program.finish(), 0);
    QVERIFY2(program.out().contains(QStringLiteral("帧 2 (第 2 行): 02\n  回复 1: aa")),
             program.both());
}

void TestHeadless::listPorts()
{
    VirtualPorts ports;
    QString error;
    QVERIFY2(ports.create(2, &error), qPrintable(error));
    DataFolder folder;
    QVERIFY(folder.isValid());
    Program program(folder.path(), folder.home());
    QVERIFY(program.start({"--list-ports"}));
    QVERIFY2(program.finish() == 0, program.both());
    const QStringList lines = program.out().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        QVERIFY2(fields.size() >= 3, qPrintable(lines[i]));
        QCOMPARE(fields[0], VirtualPorts::portName(i));
        QCOMPARE(fields[1], QStringLiteral("本机"));
    }
    // Nothing is loaded or made for a listing.
    QVERIFY(!QFileInfo::exists(folder.path("mdata")));
}

void TestHeadless::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // What standard output holds (all of it when whole is set), and standard error.
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("err");

    // The build's version, from the project's version in CMake.
    const QString version =
        QStringLiteral("Varnaline ") + qEnvironmentVariable("VL_VERSION") + u'\n';
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--replay <帧文件>" << false << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "退出状态:" << false << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << true << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << true << "";
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << "" << true << "varnaline: 未知选项 --bogus\n";
    QTest::newRow("unknown option after a mode")
        << QStringList{"--headless", "-x"} << 2 << "" << true << "未知选项 -x";
    QTest::newRow("extra argument")
        << QStringList{"frames.txt"} << 2 << "" << true << "多余的参数 frames.txt";
    QTest::newRow("missing value")
        << QStringList{"--headless", "--port"} << 2 << "" << true << "选项 --port 后面缺少值";
    QTest::newRow("two modes") << QStringList{"--headless", "--list-ports"} << 2 << "" << true
                               << "只能用一个";
    QTest::newRow("--port without --headless")
        << QStringList{"--port", "/dev/ttyS0"} << 2 << "" << true
        << "--port 和 --keep-going 只能和 --headless 一起用";
    QTest::newRow("--text without --replay")
        << QStringList{"--text"} << 2 << "" << true << "--list 和 --text 只能和 --replay 一起用";
    QTest::newRow("--replay without --list")
        << QStringList{"--replay", "f"} << 2 << "" << true << "--replay 需要用 --list";
}

void TestHeadless::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(bool, whole);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Program program(dir.path(), dir.path());
    QVERIFY(program.start(args));
    QCOMPARE(program.finish(), status);
    if (whole)
        QCOMPARE(program.out(), out);
    else
        QVERIFY2(program.out().contains(out), program.both());
    QVERIFY2(program.err().contains(err), program.both());
    // Only a running mode makes the data folder.
    QVERIFY(!QFileInfo::exists(dir.filePath("mdata")));
}

VL_VPORTS_TEST_MAIN(QCoreApplication, TestHeadless)
#include "tst_headless.moc"
