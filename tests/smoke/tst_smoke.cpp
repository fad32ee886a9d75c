// The built program (VL_PROGRAM) on an X server of its own: started in a prepared working
// folder it shows one window of at least 1024 x 576 with the stored ports, leaves its
// files as they were, and ends with status 0 through the title bar's quit button and
// "确定", both clicked with xdotool where they are on the screen. Started on unreadable
// data files it opens all the same and keeps each file's bytes in a copy set aside.
//
// The positions of the buttons come from the real widgets: the test builds the same
// window in its own process on the same X server, with the same fonts, and measures. The
// pictures it renders of that window tell when the program has drawn its own: the title
// bar once the window is up, "确定" once the confirmation is open.

#include "support/test_data.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/wh_btn.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QStringList kDataFiles{"comList.jsn", "config.jsn", "autoReply.jsn", "quckCmd.jsn"};

// An Xvfb of this process: it picks a free display number itself (-displayfd) and is
// ready once it has written it.
class OwnXServer {
public:
    ~OwnXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool start(QString *error)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *error = QStringLiteral("pipe failed");
            return false;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            *error = QStringLiteral("fork failed");
            return false;
        }
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.isEmpty()) {
            *error = QStringLiteral("Xvfb did not start (Debian package xvfb)");
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// Output lines of a tool; empty when it fails.
QStringList toolLines(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Where a window is on the screen and how big, from xwininfo.
QRect windowGeometry(const QString &window)
{
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString &line : toolLines(QStringLiteral("xwininfo"), {"-id", window})) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X")))
            x = value.toInt();
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            y = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Width")))
            width = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Height")))
            height = value.toInt();
    }
    return QRect(x, y, width, height);
}

QImage grabScreen(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether two pictures show the same: equal sizes, every colour within 2 of the other
// (anti-aliased edges may round differently).
bool sameLook(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(lineA[x]) - qRed(lineB[x])) > 2 ||
                qAbs(qGreen(lineA[x]) - qGreen(lineB[x])) > 2 ||
                qAbs(qBlue(lineA[x]) - qBlue(lineB[x])) > 2)
                return false;
        }
    }
    return true;
}

// Whether the screen shows picture in area, as soon as it does; false after timeoutMs.
bool waitForPicture(const QRect &area, const QImage &picture, int timeoutMs = 5000)
{
    return !picture.isNull() &&
           QTest::qWaitFor([&] { return sameLook(grabScreen(area), picture); }, timeoutMs);
}

bool clickAt(const QPoint &point)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(point.x()),
                                              QString::number(point.y()), "click", "1"});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

QString unreadableCopyPattern(const QString &name)
{
    return QRegularExpression::escape(name) + QStringLiteral("\\.unreadable-\\d{8}-\\d{6}");
}

} // namespace

class TestSmoke : public QObject {
    Q_OBJECT

    // The process-wide managers, for all the tests here.
    Managers m_managers;

private slots:
    void initTestCase();
    void emptyFolder();
    void preparedFiles();
    void unreadableFiles();
    void signalsEndItThroughItsLoop_data();
    void signalsEndItThroughItsLoop();
    void secondSignalEndsItAtOnce();

private:
    // Where the title bar's quit button, the confirmation's "确定" and the port list are in
    // a window of that size, measured on the real widgets, with pictures of the title bar,
    // of the empty port list and of "确定" on the open confirmation.
    struct Layout {
        QSize size;
        QPoint quit;
        QPoint ok;
        QRect list;
        QRect header;
        QRect okArea;
        QImage headerPicture;
        QImage emptyList;
        QImage okPicture;
    };
    Layout measure(const QSize &size);

    // The program started in dir, its one window drawn; false (with the reason) otherwise.
    bool start(const QString &dir, QString *error);
    // Quits through the title bar and "确定"; the exit status, or -1 when it did not end.
    int quitByClicks();
    QRect onScreen(const QRect &area) const { return area.translated(m_window.topLeft()); }

    QString m_program;
    QProcess m_process;
    QRect m_window;
    Layout m_layout;
    QTemporaryDir m_measureDir;
};

void TestSmoke::initTestCase()
{
    m_program = qEnvironmentVariable("VL_PROGRAM");
    QVERIFY2(QFileInfo(m_program).isExecutable(), "VL_PROGRAM names no program");
    QVERIFY(!toolLines(QStringLiteral("xdotool"), {"version"}).isEmpty());
    QVERIFY(m_measureDir.isValid());
    QVERIFY(TestData::useDataDir(m_measureDir.path()));
    TestData::emptyQuickSlots();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

TestSmoke::Layout TestSmoke::measure(const QSize &size)
{
    Layout layout{size, {}, {}, {}, {}, {}, {}, {}, {}};
    MyApp app;
    // Drawn only into pictures: the program's window stays uncovered.
    app.setAttribute(Qt::WA_DontShowOnScreen);
    app.showAndFocus();
    app.resize(size);
    if (!QTest::qWaitFor([&] { return app.size() == size; }, 3000))
        return layout;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Pictures of parts of the whole window, drawn as the window draws itself.
    QImage picture = app.grab().toImage().convertToFormat(QImage::Format_RGB32);
    PnlHeader *header = app.home()->header();
    layout.header = QRect(header->mapTo(&app, QPoint(0, 0)), header->size());
    layout.headerPicture = picture.copy(layout.header);
    ItemButton *quit = header->quitButton();
    layout.quit = quit->mapTo(&app, quit->rect().center());
    PnlList *list = app.home()->listPane();
    layout.list = QRect(list->mapTo(&app, QPoint(0, 0)), list->size());
    layout.emptyList = picture.copy(layout.list);
    QTest::mouseClick(quit, Qt::LeftButton);
    DialogOverlay *dialog = UiSteps::waitForDialog(&app);
    if (!dialog)
        return layout;
    ItemButton *ok = dialog->button(WHBtn::kOk);
    if (ok && ok->label() == QStringLiteral("确定")) {
        layout.ok = ok->mapTo(&app, ok->rect().center());
        layout.okArea = QRect(ok->mapTo(&app, QPoint(0, 0)), ok->size());
        picture = app.grab().toImage().convertToFormat(QImage::Format_RGB32);
        layout.okPicture = picture.copy(layout.okArea);
    }
    QTest::mouseClick(dialog->button(WHBtn::kCancel), Qt::LeftButton);
    return layout;
}

bool TestSmoke::start(const QString &dir, QString *error)
{
    m_process.setWorkingDirectory(dir);
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("the program did not start: ") + m_process.errorString();
        return false;
    }
    const QString pid = QString::number(m_process.processId());
    QStringList windows;
    const bool shown = QTest::qWaitFor(
        [&] {
            windows =
                toolLines(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid});
            return !windows.isEmpty() || m_process.state() != QProcess::Running;
        },
        20000);
    if (!shown || m_process.state() != QProcess::Running) {
        *error = QStringLiteral("no window came; output:\n") +
                 QString::fromLocal8Bit(m_process.readAll());
        return false;
    }
    m_window = windowGeometry(windows.first());
    m_layout = measure(m_window.size());
    // Start-up is over once the window has drawn its title bar; then it is the only one.
    if (!waitForPicture(onScreen(m_layout.header), m_layout.headerPicture)) {
        *error = QStringLiteral("the window does not show its title bar; output:\n") +
                 QString::fromLocal8Bit(m_process.readAll());
        return false;
    }
    windows = toolLines(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid});
    if (windows.size() != 1) {
        *error = QStringLiteral("%1 windows shown; output:\n").arg(windows.size()) +
                 QString::fromLocal8Bit(m_process.readAll());
        return false;
    }
    return true;
}

int TestSmoke::quitByClicks()
{
    const Layout &layout = m_layout;
    if (layout.quit.isNull() || layout.ok.isNull())
        return -1;
    if (!clickAt(m_window.topLeft() + layout.quit))
        return -1;
    // The confirmation is open once its "确定" shows.
    if (!waitForPicture(onScreen(layout.okArea), layout.okPicture))
        return -1;
    if (!clickAt(m_window.topLeft() + layout.ok))
        return -1;
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void TestSmoke::emptyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(start(dir.path(), &error), qPrintable(error));
    QVERIFY2(
        m_window.width() >= 1024 && m_window.height() >= 576,
        qPrintable(QStringLiteral("window %1 x %2").arg(m_window.width()).arg(m_window.height())));
    // The empty port list looks as the test's own window draws it.
    QVERIFY2(waitForPicture(onScreen(m_layout.list), m_layout.emptyList),
             "the empty port list is not drawn as measured");
    QCOMPARE(quitByClicks(), 0);
    // It made its data folder, and nothing was unreadable.
    QVERIFY(QFileInfo(dir.filePath("mdata")).isDir());
    const QString output = QString::fromLocal8Bit(m_process.readAll());
    QVERIFY2(!output.contains(QLatin1String("[error]")), qPrintable(output));
}

void TestSmoke::preparedFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("mdata"));
    const QString script = dir.filePath("reply.js");
    QVERIFY(TestFiles::write(script, "function parse(frame, state) { return null; }\n"));
    const QMap<QString, QByteArray> files{
        {"comList.jsn",
         "[{\"id\":\"a1\",\"com\":\"/dev/ttyVL71\",\"baud\":9600,\"db\":8,\"sb\":1,\"gap\":50,"
         "\"p\":\"None\",\"shex\":false,\"sreturn\":true,\"sstr\":\"AT\",\"sloop\":false,"
         "\"sloopms\":100,\"sfile\":false,\"sfilename\":\"\",\"rhex\":false,\"rtimeflag\":true,"
         "\"showsend\":false,\"rsave\":false,\"rfilename\":\"\",\"aren\":true,\"arl\":\"Modem\"},"
         "{\"id\":\"b2\",\"com\":\"/dev/ttyVL72\",\"baud\":115200,\"db\":7,\"sb\":2,\"gap\":20,"
         "\"p\":\"Even\",\"shex\":true,\"sreturn\":false,\"sstr\":\"01 02\",\"sloop\":false,"
         "\"sloopms\":100,\"sfile\":false,\"sfilename\":\"\",\"rhex\":true,\"rtimeflag\":false,"
         "\"showsend\":true,\"rsave\":false,\"rfilename\":\"\",\"aren\":false,\"arl\":\"\"}]"},
        {"config.jsn", "{\"fileLog\":\"" + dir.path().toUtf8() +
                           "/logs/R_%S.log\",\"fileJsLog\":\"" + dir.path().toUtf8() +
                           "/logs/J_%S.log\"}"},
        {"autoReply.jsn",
         "[{\"name\":\"Modem\",\"autoReply\":[{\"matchType\":0,\"recvMatch\":\"AT\","
         "\"recvMatchHex\":false,\"sendStr\":\"OK\",\"sendHex\":false,\"sendReturn\":true,"
         "\"sendEcho\":false,\"sendScriptFile\":null},{\"matchType\":4,\"recvMatch\":null,"
         "\"recvMatchHex\":false,\"sendStr\":null,\"sendHex\":false,\"sendReturn\":false,"
         "\"sendEcho\":false,\"sendScriptFile\":\"" +
             script.toUtf8() + "\"}]}]"},
        {"quckCmd.jsn", "[{\"enable\":true,\"name\":\"Reset\",\"sendStr\":\"ATZ\",\"isHex\":false,"
                        "\"addReturn\":true},{\"enable\":false,\"name\":\"Ping\",\"sendStr\":"
                        "\"AA 55\",\"isHex\":true,\"addReturn\":false}]"},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY(TestFiles::write(dir.filePath("mdata/" + it.key()), it.value()));

    QString error;
    QVERIFY2(start(dir.path(), &error), qPrintable(error));
    QVERIFY(m_window.width() >= 1024 && m_window.height() >= 576);
    // The stored ports are on the list: it looks different from an empty one.
    QVERIFY(!m_layout.emptyList.isNull());
    QCOMPARE(grabScreen(onScreen(m_layout.list)).size(), m_layout.emptyList.size());
    QVERIFY2(QTest::qWaitFor(
                 [&] { return !sameLook(grabScreen(onScreen(m_layout.list)), m_layout.emptyList); },
                 5000),
             "the port list shows no stored port");
    QCOMPARE(quitByClicks(), 0);

    // Every file was understood (none set aside, no error) and is as it was.
    const QString output = QString::fromLocal8Bit(m_process.readAll());
    QVERIFY2(!output.contains(QLatin1String("[error]")), qPrintable(output));
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = dir.filePath("mdata/" + it.key());
        QCOMPARE(TestFiles::read(path), it.value());
        QCOMPARE(TestFiles::setAside(path), QStringList());
    }
    QCOMPARE(QDir(dir.filePath("mdata")).entryList(QDir::Files).size(), kDataFiles.size());
}

void TestSmoke::unreadableFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("mdata"));
    QMap<QString, QByteArray> broken;
    for (const QString &name : kDataFiles) {
        broken[name] = "{\"broken\": [1, 2" + name.toUtf8() + "\xff";
        QVERIFY(TestFiles::write(dir.filePath("mdata/" + name), broken[name]));
    }
    QString error;
    QVERIFY2(start(dir.path(), &error), qPrintable(error));
    QVERIFY(m_window.width() >= 1024 && m_window.height() >= 576);
    QCOMPARE(quitByClicks(), 0);

    // Each file is kept aside, once, with its bytes, and its failure is logged.
    const QString output = QString::fromLocal8Bit(m_process.readAll());
    const QStringList entries = QDir(dir.filePath("mdata")).entryList(QDir::Files);
    for (const QString &name : kDataFiles) {
        const QStringList copies =
            entries.filter(QRegularExpression('^' + unreadableCopyPattern(name) + '$'));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(TestFiles::read(dir.filePath("mdata/" + copies.first())), broken[name]);
        QVERIFY2(output.contains(QRegularExpression(
                     QStringLiteral("\\[error\\]MDATA::\\S*/mdata/") +
                     QRegularExpression::escape(name) + QStringLiteral(" cannot be read"))),
                 qPrintable(output));
    }
}

void TestSmoke::signalsEndItThroughItsLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSmoke::signalsEndItThroughItsLoop()
{
    // SIGTERM and SIGINT end the program as its quit button does (recordings are written
    // first): it exits with 128 + the signal's number rather than being killed by it.
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(start(dir.path(), &error), qPrintable(error));
    QCOMPARE(::kill(pid_t(m_process.processId()), signal), 0);
    QVERIFY(m_process.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(m_process.readAll());
    QVERIFY2(m_process.exitStatus() == QProcess::NormalExit, qPrintable(output));
    QCOMPARE(m_process.exitCode(), 128 + signal);
    QVERIFY2(!output.contains(QLatin1String("[error]")), qPrintable(output));
}

void TestSmoke::secondSignalEndsItAtOnce()
{
    // Two signals before the event loop has taken the first (here: sent while the process is
    // stopped, taken one after the other when it goes on): the second ends it at once, as a
    // loop that no longer answers would need.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(start(dir.path(), &error), qPrintable(error));
    const auto pid = pid_t(m_process.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QCOMPARE(::kill(pid, SIGINT), 0);
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QVERIFY(m_process.waitForFinished(10000));
    QCOMPARE(m_process.exitStatus(), QProcess::CrashExit);
}

int main(int argc, char *argv[])
{
    // The X server comes first: the application connects to it as it is made, and the
    // program under test inherits the display.
    OwnXServer server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    VlApplication app(argc, argv);
    TestSmoke test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smoke.moc"
