// Start-up of the real program: the time from starting build/varnaline until its main window
// is mapped and painted on a private Xvfb, over several runs (median, min, max), and the
// resident memory of the idle program after start, with a fresh data folder and with one
// holding eight port entries.
//
// The measurement is external: this bench is an X client of its own (xcb). It follows the
// top-level windows made on the root window and watches each with the DAMAGE extension from
// its creation on, so "painted" is the moment the server has seen drawing that covers the
// whole main window. The clock starts just before the program's process is forked.
//
//   bench_startup [--runs N] [--settle MS] [program]
//
// The program defaults to ../varnaline beside this bench's folder. Needs Xvfb.

#include "bench_support.h"
#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of all threads of the process so far, in ms (the scheduler's own count, in ns).
double cpuMs(pid_t pid)
{
    double ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').first().toDouble();
    }
    return ns / 1e6;
}

// argv/envp for execve, built before fork so that the child only calls exec-safe functions.
struct ExecArgs {
    std::vector<std::string> storage;
    std::vector<char *> pointers;

    explicit ExecArgs(std::vector<std::string> items) : storage(std::move(items))
    {
        for (std::string &s : storage)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    char **get() { return pointers.data(); }
};

void stopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A private X server: Xvfb picks a free display number and tells it through -displayfd.
class Xvfb {
public:
    ~Xvfb() { stopChild(m_pid); }

    std::optional<std::string> start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        ExecArgs args({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                       "-nolisten", "tcp"});
        m_pid = fork();
        if (m_pid == 0) {
            // Ends with this bench, however the bench ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvp("Xvfb", args.get());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (m_pid < 0 || number.empty())
            return std::nullopt;
        return ":" + number;
    }

private:
    pid_t m_pid = -1;
};

struct Run {
    double mappedMs = 0;
    double paintedMs = 0;
    long rssKb = -1;
    double idleCpuPercent = 0;
};

// Follows the windows of the X server and times program starts against it.
class Watcher {
public:
    ~Watcher()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    bool connect(const std::string &display)
    {
        m_conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return false;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "startup: the X server has no DAMAGE extension\n");
            return false;
        }
        m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            m_conn, xcb_damage_query_version(m_conn, XCB_DAMAGE_MAJOR_VERSION, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = internAtom("_NET_WM_PID");
        xcb_flush(m_conn);
        return true;
    }

    // Starts the program in workDir and waits for its main window to be painted; then lets
    // it idle for settleMs, reads its resident memory and ends it.
    std::optional<Run> run(ExecArgs &program, ExecArgs &env, const QString &workDir, int settleMs)
    {
        drain(100);
        m_windows.clear();
        const QByteArray dir = QFile::encodeName(workDir);
        const QByteArray log = QFile::encodeName(workDir + QStringLiteral("/program.log"));
        const Clock::time_point start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int out = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            if (chdir(dir.constData()) != 0)
                _exit(126);
            execve(program.pointers[0], program.get(), env.get());
            _exit(127);
        }
        if (pid < 0)
            return std::nullopt;
        m_pid = pid;
        m_mainWindow = XCB_NONE;
        m_mapped.reset();
        m_painted.reset();
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        while (!m_painted && Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0)
            handleEvents(50);
        Run result;
        const bool painted = m_painted.has_value();
        if (painted) {
            result.mappedMs = msBetween(start, *m_mapped);
            result.paintedMs = msBetween(start, *m_painted);
            // Idle CPU over the second half of the settling time, when start-up work is over.
            const Clock::time_point settled = Clock::now() + std::chrono::milliseconds(settleMs);
            const Clock::time_point half = Clock::now() + std::chrono::milliseconds(settleMs / 2);
            while (Clock::now() < half)
                handleEvents(50);
            const double cpu0 = cpuMs(pid);
            while (Clock::now() < settled)
                handleEvents(50);
            result.idleCpuPercent = 100 * (cpuMs(pid) - cpu0) / msBetween(half, Clock::now());
            result.rssKb = benchRssKb(QString::number(pid));
        } else {
            std::fprintf(stderr, "startup: no painted window (see %s)\n", log.constData());
        }
        stopChild(pid);
        m_pid = -1;
        if (!painted)
            return std::nullopt;
        return result;
    }

private:
    struct Window {
        uint16_t width = 0;
        uint16_t height = 0;
    };

    xcb_atom_t internAtom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    pid_t windowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    void drain(int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            handleEvents(10);
    }

    void handleEvents(int timeoutMs)
    {
        pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        poll(&p, 1, timeoutMs);
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
            const Clock::time_point now = Clock::now();
            handle(event, now);
            std::free(event);
        }
    }

    void handle(xcb_generic_event_t *event, Clock::time_point now)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation, before the program can draw into it.
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            m_windows[e->window] = {e->width, e->height};
            xcb_damage_create(m_conn, xcb_generate_id(m_conn), e->window,
                              XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            xcb_flush(m_conn);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (auto it = m_windows.find(e->window); it != m_windows.end())
                it->second = {e->width, e->height};
        } else if (type == XCB_MAP_NOTIFY && m_mainWindow == XCB_NONE) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const auto it = m_windows.find(e->window);
            if (it != m_windows.end() && it->second.width >= 400 && it->second.height >= 300 &&
                windowPid(e->window) == m_pid) {
                m_mainWindow = e->window;
                m_mapped = now;
            }
        } else if (type == m_damageNotify) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (e->drawable != m_mainWindow || m_painted)
                return;
            if (e->area.width >= e->geometry.width && e->area.height >= e->geometry.height)
                m_painted = now;
        }
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    uint8_t m_damageNotify = 0;
    pid_t m_pid = -1;
    std::map<xcb_window_t, Window> m_windows;
    xcb_window_t m_mainWindow = XCB_NONE;
    std::optional<Clock::time_point> m_mapped;
    std::optional<Clock::time_point> m_painted;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Writes comList.jsn with n port entries /dev/ttyV0 .. into workDir/mdata, as the program
// saves them.
bool writePortEntries(const QString &workDir, int n)
{
    if (!QDir(workDir).mkpath(QStringLiteral("mdata")))
        return false;
    MConfig::instance().workPath = workDir;
    ComManager manager;
    for (int i = 0; i < n; ++i)
        manager.addCom(std::make_shared<Com>(QStringLiteral("/dev/ttyV%1").arg(i)));
    try {
        manager.doSave();
    } catch (const std::exception &err) {
        std::fprintf(stderr, "startup: %s\n", err.what());
        return false;
    }
    return true;
}

void measureCase(Watcher &watcher, ExecArgs &program, ExecArgs &env, const QString &dir,
                 const char *key, const char *label, int runs, int settleMs)
{
    std::vector<double> mapped, painted, rss, idleCpu;
    // The first start fills the data folder and the caches; it is not counted.
    for (int i = 0; i <= runs; ++i) {
        const std::optional<Run> run = watcher.run(program, env, dir, settleMs);
        if (!run)
            continue;
        if (i == 0)
            continue;
        mapped.push_back(run->mappedMs);
        painted.push_back(run->paintedMs);
        rss.push_back(double(run->rssKb));
        idleCpu.push_back(run->idleCpuPercent);
    }
    if (painted.empty()) {
        std::printf("%s: no run showed the window\n", label);
        return;
    }
    std::printf("%s, %zu runs:\n", label, painted.size());
    std::printf("  start to window mapped: median %.0f ms\n", median(mapped));
    std::printf("  start to window painted: median %.0f ms (min %.0f, max %.0f)\n", median(painted),
                *std::min_element(painted.begin(), painted.end()),
                *std::max_element(painted.begin(), painted.end()));
    std::printf("  resident memory %d ms after the window: median %.0f kB\n", settleMs,
                median(rss));
    std::printf("  CPU while idle: median %.2f %% of a core\n", median(idleCpu));
    const std::string k(key);
    benchResult("startup." + k + ".mapped", median(mapped), "ms");
    benchResult("startup." + k + ".shown", median(painted), "ms");
    benchResult("startup." + k + ".shown_min", *std::min_element(painted.begin(), painted.end()),
                "ms");
    benchResult("startup." + k + ".shown_max", *std::max_element(painted.begin(), painted.end()),
                "ms");
    benchResult("startup." + k + ".runs", double(painted.size()), "runs");
    benchResult("rss." + k, median(rss), "kB");
    benchResult("startup." + k + ".idle_cpu", median(idleCpu), "%");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Managers managers;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const bool quick = benchQuick();
    int runs = quick ? 3 : 7;
    int settleMs = quick ? 1000 : 2000;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../varnaline");
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--settle") && i + 1 < args.size())
            settleMs = std::max(0, args[++i].toInt());
        else
            program = args[i];
    }
    program = QFileInfo(program).absoluteFilePath();
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "startup: %s is not an executable\n", qPrintable(program));
        return 1;
    }

    Xvfb xvfb;
    const std::optional<std::string> display = xvfb.start();
    if (!display) {
        std::fprintf(stderr, "startup: Xvfb did not start\n");
        return 1;
    }
    Watcher watcher;
    if (!watcher.connect(*display)) {
        std::fprintf(stderr, "startup: cannot watch display %s\n", display->c_str());
        return 1;
    }

    QTemporaryDir home;
    QTemporaryDir fresh;
    QTemporaryDir withPorts;
    if (!home.isValid() || !fresh.isValid() || !withPorts.isValid() ||
        !writePortEntries(withPorts.path(), 8))
        return 1;
    std::vector<std::string> envItems;
    const std::vector<std::string> replaced{
        "DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "QT_QPA_PLATFORM="};
    for (char **e = environ; *e; ++e) {
        const std::string item(*e);
        if (std::none_of(replaced.begin(), replaced.end(),
                         [&](const std::string &drop) { return item.rfind(drop, 0) == 0; }))
            envItems.push_back(item);
    }
    envItems.push_back("DISPLAY=" + *display);
    envItems.push_back("QT_QPA_PLATFORM=xcb");
    // The program keeps its diagnostic profile under the home folder.
    envItems.push_back("HOME=" + home.path().toStdString());
    ExecArgs env(envItems);
    ExecArgs exec({QFile::encodeName(program).toStdString()});

    std::printf("program %s on Xvfb %s\n", qPrintable(program), display->c_str());
    measureCase(watcher, exec, env, fresh.path(), "idle", "empty data folder", runs, settleMs);
    measureCase(watcher, exec, env, withPorts.path(), "idle8", "8 port entries", runs, settleMs);
    return 0;
}
