// Quitting while recording: a port records its received text, and a script rule writes a
// line to its script log for every frame, when the program is ended through the title bar
// ("确定" in its confirmation) or by SIGTERM or SIGINT. The last frame arrives just before
// the end, while its text still waits in memory for the receive file's next write; the
// event loop ends with 0 (title bar) or 128 + the signal, and both files hold everything the
// window showed.

#include "support/port_probe.h"
#include "support/log_capture.h"
#include "support/reader_hand_over.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/quit_signals.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <optional>

using namespace UiSteps;

namespace {

const char kLogScript[] =
    "function parse(frame) {\n"
    "  return {log: 'frame ' + String.fromCharCode.apply(null, frame).trim()};\n"
    "}\n";

} // namespace

class TestQuitRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitWritesEveryRecording_data();
    void quitWritesEveryRecording();
    void quitDeliversTheFrameStillOpen();

private:
    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
};

void TestQuitRecording::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
    QVERIFY(m_dir.isValid());
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    TestData::emptyQuickSlots();
    const QString script = m_dir.filePath(QStringLiteral("log.js"));
    QVERIFY(TestFiles::write(script, kLogScript));
    const nlohmann::ordered_json rule = {
        {"matchType", 4},        {"recvMatch", nullptr},
        {"recvMatchHex", false}, {"sendStr", nullptr},
        {"sendHex", false},      {"sendReturn", false},
        {"sendEcho", false},     {"sendScriptFile", script.toStdString()}};
    AutoReplyManager::instance().lists = {AutoReplyList::fromJson(
        nlohmann::ordered_json{{"name", "log"}, {"autoReply", nlohmann::ordered_json{rule}}})};
    QVERIFY(QuitSignals::install());
}

void TestQuitRecording::cleanupTestCase()
{
    for (const auto &com : std::as_const(ComManager::instance().coms))
        com->doDisconnect();
    ComManager::instance().coms.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

void TestQuitRecording::quitWritesEveryRecording_data()
{
    QTest::addColumn<int>("signal"); // 0: the title bar
    QTest::newRow("title bar") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestQuitRecording::quitWritesEveryRecording()
{
    QFETCH(int, signal);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    MConfig::instance().fileJsLog = m_dir.filePath(QStringLiteral("logs/J_%S_") + tag + ".log");
    ComOptions settings;
    settings.gapTime = 10;
    settings.recvSave = true;
    settings.recvFileName = m_dir.filePath(QStringLiteral("logs/R_%S_") + tag + ".log");
    settings.autoReplyEnable = true;
    settings.autoReplyName = QStringLiteral("log");
    auto com = std::make_shared<Com>(VirtualPorts::portName(0), settings,
                                     ComManager::instance().services());
    QVERIFY(com->autoReplyList);
    ComManager::instance().coms = {com};

    LogCapture log;
    MyApp app;
    app.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QVERIFY(com->doConnect());
    QVERIFY(m_ports.writePeer(0, "hello 1\n"));
    QTRY_COMPARE(com->recvText(), QStringLiteral("hello 1\n"));

    // Inside the event loop, one step per tick: ask to quit through the title bar, let the
    // last frame come while the confirmation is open, and end at the tick that shows it.
    int step = 0;
    QTimer ticks;
    ticks.setInterval(2);
    connect(&ticks, &QTimer::timeout, this, [&] {
        if (step == 0) {
            QTest::mouseClick(app.home()->header()->quitButton(), Qt::LeftButton);
            step = 1;
        } else if (step == 1 && DialogOverlay::openOn(&app).size() == 1) {
            m_ports.writePeer(0, "tail 2\n");
            step = 2;
        } else if (step == 2 && com->recvText().endsWith(QLatin1String("tail 2\n"))) {
            step = 3;
            ticks.stop();
            if (signal == 0)
                press(DialogOverlay::openOn(&app).last(), QStringLiteral("ok"));
            else
                ::raise(signal);
        }
    });
    ticks.start();
    QTimer::singleShot(20000, this, [] { QCoreApplication::exit(-1); }); // not reached
    const int status = QCoreApplication::exec();
    QCOMPARE(step, 3);
    QCOMPARE(status, signal == 0 ? 0 : 128 + signal);

    const QString recvFile = MConfig::STRConvert(settings.recvFileName, com->com());
    QCOMPARE(QString::fromUtf8(TestFiles::read(recvFile)), com->recvText());
    const QStringList scriptLog =
        QString::fromUtf8(
            TestFiles::read(MConfig::STRConvert(*MConfig::instance().fileJsLog, com->com())))
            .split(u'\n');
    QCOMPARE(scriptLog.size(), 3);
    QVERIFY2(scriptLog[0].endsWith(QLatin1String("]frame hello 1")), qPrintable(scriptLog[0]));
    QVERIFY2(scriptLog[1].endsWith(QLatin1String("]frame tail 2")), qPrintable(scriptLog[1]));
    QCOMPARE(log.withTag(QStringLiteral("MDATA")), QStringList());

    com->doDisconnect();
    QTRY_VERIFY(!m_ports.isPortOpen(0));
}

// Bytes that arrived but whose frame has not ended yet (its gap has not passed) are still
// shown and recorded when the program is ended.
void TestQuitRecording::quitDeliversTheFrameStillOpen()
{
    ComOptions settings;
    settings.gapTime = 60000;
    settings.recvSave = true;
    settings.recvFileName = m_dir.filePath(QStringLiteral("logs/R_%S_open.log"));
    auto com = std::make_shared<Com>(VirtualPorts::portName(0), settings,
                                     ComManager::instance().services());
    ComManager::instance().coms = {com};

    LogCapture log;
    MyApp app;
    app.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QVERIFY(com->doConnect());
    ReaderHandOver::atOnce(*com);
    QVERIFY(m_ports.writePeer(0, "open frame\n"));
    QTRY_COMPARE(onDriver(*com, [](ComDriver &d) { return d.framer().buffer(); }), QByteArray("open frame\n"));
    QVERIFY(com->recvText().isEmpty());

    QTimer::singleShot(0, this, [] { ::raise(SIGTERM); });
    QTimer::singleShot(20000, this, [] { QCoreApplication::exit(-1); }); // not reached
    QCOMPARE(QCoreApplication::exec(), 128 + SIGTERM);

    QCOMPARE(com->recvText(), QStringLiteral("open frame\n"));
    const QString recvFile = MConfig::STRConvert(settings.recvFileName, com->com());
    QCOMPARE(TestFiles::read(recvFile), QByteArray("open frame\n"));
    QCOMPARE(log.withTag(QStringLiteral("MDATA")), QStringList());
    com->doDisconnect();
    QTRY_VERIFY(!m_ports.isPortOpen(0));
}

VL_VPORTS_TEST_MAIN(VlApplication, TestQuitRecording)
#include "tst_quit_recording.moc"
