#include "support/log_capture.h"
#include "ui/my_app.h"
#include "ui/qt_translations.h"
#include "ui/ui_language.h"
#include "ui/vl_application.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/ui/wh_btn.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt's widget modules are built without exception cleanup, so an exception that leaves a
// widget's event handler skips the destructor of Qt's own copy of the event. That is a
// leak inside Qt, not in the program; it is not reported for these clicks.
void clickThrowingWidget(QWidget *widget)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler qtInternalLeak;
#endif
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace

// A widget whose mouse handler fails, standing in for any view that throws while the
// toolkit delivers an input event. (External linkage, so the trace can name it.)
class FailingWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent *) override;
};

void FailingWidget::mousePressEvent(QMouseEvent *)
{
    throw VlError("view failed");
}

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startupInFreshFolder();
    void startupLoadsListsBeforePorts();
    void widgetEventExceptionIsToolkitError();
    void timerExceptionIsGlobalError();
    void windowSize();
    void startupLanguage_data();
    void startupLanguage();

private:
    // Fresh for each test, as the program makes them once at its start.
    std::optional<Managers> m_managers;
};

void TstStartup::init()
{
    m_managers.emplace();
}

void TstStartup::cleanup()
{
    m_managers.reset();
}

void TstStartup::startupInFreshFolder()
{
    QTemporaryDir tmp;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    qputenv("HOME", tmp.path().toLocal8Bit()); // keeps the profile folder in the sandbox
    LogCapture log;
    VlApplication::runStartup();
    QDir::setCurrent(previous);

    QVERIFY(QFileInfo(tmp.filePath("mdata")).isDir());
    QCOMPARE(MConfig::instance().workPath.value(), tmp.path());
    QCOMPARE(MConfig::instance().fileLog.value(), tmp.path() + "/testLog/S_%S.log");
    QVERIFY(ComManager::instance().coms.isEmpty());
    QVERIFY(AutoReplyManager::instance().lists.isEmpty());
    QCOMPARE(QuickCmdManager::instance().cmds.size(), 10);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
}

void TstStartup::startupLoadsListsBeforePorts()
{
    // A port entry finds its auto-reply list by name while it is read, so the lists must
    // be loaded first; an unreadable quick-command file does not stop the later steps.
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(tmp.filePath("mdata/" + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("autoReply.jsn", "[{\"name\":\"L1\",\"autoReply\":[]}]");
    write("comList.jsn", "[{\"com\":\"/dev/ttyNone0\",\"baud\":9600,\"db\":8,\"sb\":1,"
                         "\"p\":\"None\",\"shex\":false,\"sreturn\":false,\"sloop\":false,"
                         "\"sloopms\":100,\"sfile\":false,\"sfilename\":\"\",\"rhex\":false,"
                         "\"rtimeflag\":false,\"rsave\":false,\"rfilename\":\"\",\"aren\":true,"
                         "\"arl\":\"L1\"}]");
    write("quckCmd.jsn", "{broken");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    LogCapture log;
    VlApplication::runStartup();
    QDir::setCurrent(previous);

    QCOMPARE(ComManager::instance().coms.size(), 1);
    const auto &com = ComManager::instance().coms.first();
    QVERIFY(com->options.autoReplyEnable);
    QVERIFY(com->autoReplyList);
    QCOMPARE(com->autoReplyList->name, QString("L1"));
    QCOMPARE(QuickCmdManager::instance().cmds.size(), 10);
    QCOMPARE(log.withTag("MDATA").size(), 1);
    QVERIFY(log.withTag("MDATA")[0].contains("quckCmd.jsn"));
}

void TstStartup::widgetEventExceptionIsToolkitError()
{
    LogCapture log;
    FailingWidget widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    clickThrowingWidget(&widget);

    QCOMPARE(log.lines().size(), 1);
    const QStringList lines = log.withTag("exception");
    QCOMPARE(lines.size(), 1);
    const auto json = nlohmann::ordered_json::parse(
        lines[0].mid(QString("[error]exception::").size()).toStdString());
    QCOMPARE(json["exception"].get<std::string>(), std::string("view failed"));
    QVERIFY(json["stackTrace"].get<std::string>().find("mousePressEvent") != std::string::npos);
    // The program carries on: the widget still takes events.
    clickThrowingWidget(&widget);
    QCOMPARE(log.withTag("exception").size(), 2);
}

void TstStartup::timerExceptionIsGlobalError()
{
    LogCapture log;
    bool after = false;
    QTimer::singleShot(0, qApp, [] { throw VlError("tick failed"); });
    QTimer::singleShot(10, qApp, [&] { after = true; });
    QTRY_VERIFY(after);
    const QStringList lines = log.withTag("MDATA");
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].startsWith("[error]MDATA::tick failed\nTrackTrace::#0 "));
}

void TstStartup::windowSize()
{
    MyApp window;
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), MyApp::kStartSize);
    QCOMPARE(window.minimumSize(), MyApp::kStartSize);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    window.resize(800, 400);
    QVERIFY(window.width() >= 1024 && window.height() >= 576);
}

void TstStartup::startupLanguage_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no config.jsn
    QTest::addColumn<bool>("english");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("no key") << QByteArray("{\"fileLog\":\"\",\"fileJsLog\":\"\"}") << false;
    QTest::newRow("zh") << QByteArray("{\"language\":\"zh\"}") << false;
    QTest::newRow("en") << QByteArray("{\"language\":\"en\"}") << true;
}

void TstStartup::startupLanguage()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, english);
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("mdata"));
    if (!config.isEmpty()) {
        QFile f(tmp.filePath("mdata/config.jsn"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    LogCapture log;
    VlApplication::runStartup();
    QDir::setCurrent(previous);

    QCOMPARE(UiLanguage::isEnglish(), english);
    QCOMPARE(WHBtn::ok().label, english ? QStringLiteral("OK") : QStringLiteral("确定"));
    // Qt's own texts: its Chinese catalogue with Chinese, none (Qt's English) with English.
    QCOMPARE(QtTranslations::isApplied(), !english);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    UiLanguage::apply(false);
}

int main(int argc, char *argv[])
{
    VlApplication app(argc, argv);
    TstStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
