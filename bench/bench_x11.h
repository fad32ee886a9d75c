#pragma once

// Shared by the benches that run the built program as a black box on a private X server: a
// private Xvfb, starting and ending child processes, the CPU time and memory of a process
// from /proc, and XWatch, an X client of the bench's own that follows the program's windows
// through the DAMAGE extension, pings its main window (_NET_WM_PING, answered by the
// program's user-interface thread), reads its pixels and clicks into it (xdotool).

#include <QDir>
#include <QFile>
#include <QString>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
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

namespace benchx {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of all threads of the process so far, in ms (the scheduler's own count, in ns).
inline double cpuMs(pid_t pid)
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

// Per thread of a process: its name, CPU ms and voluntary context switches (its wake-ups
// after sleeping) so far, by thread id.
struct ThreadStat {
    QString name;
    double cpuMs = 0;
    long wakeUps = 0;
};
inline std::map<QString, ThreadStat> threadStats(pid_t pid)
{
    std::map<QString, ThreadStat> stats;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks + u'/' + task;
        ThreadStat stat;
        QFile comm(dir + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            stat.name = QString::fromUtf8(comm.readAll().trimmed());
        QFile sched(dir + QStringLiteral("/schedstat"));
        if (sched.open(QIODevice::ReadOnly))
            stat.cpuMs = sched.readAll().split(' ').first().toDouble() / 1e6;
        QFile status(dir + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    stat.wakeUps = line.mid(24).trimmed().toLong();
            }
        }
        stats[task] = stat;
    }
    return stats;
}

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), -1 when it cannot be read.
inline long statusKb(pid_t pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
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

inline void stopChild(pid_t pid)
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

// Starts a child in dir with its output appended to log; it ends with the bench.
inline pid_t startChild(ExecArgs &program, ExecArgs &env, const QString &dir, const QString &log)
{
    const QByteArray dirName = QFile::encodeName(dir);
    const QByteArray logName = QFile::encodeName(log);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = open(logName.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (chdir(dirName.constData()) != 0)
            _exit(126);
        execve(program.pointers[0], program.get(), env.get());
        _exit(127);
    }
    return pid;
}

// The environment of this process without the display settings, then extra items.
inline std::vector<std::string> environmentWith(const std::vector<std::string> &extra)
{
    std::vector<std::string> items;
    const std::vector<std::string> replaced{
        "DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "QT_QPA_PLATFORM=", "LD_PRELOAD="};
    for (char **e = environ; *e; ++e) {
        const std::string item(*e);
        if (std::none_of(replaced.begin(), replaced.end(),
                         [&](const std::string &drop) { return item.rfind(drop, 0) == 0; }))
            items.push_back(item);
    }
    items.insert(items.end(), extra.begin(), extra.end());
    return items;
}

// A private X server: Xvfb picks a free display number and tells it through -displayfd.
class Xvfb {
public:
    ~Xvfb() { stopChild(m_pid); }

    std::optional<std::string> start(const char *screen = "1280x800x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        ExecArgs args({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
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

// An X client that follows the top-level windows made on the root window, watching each with
// DAMAGE from its creation on. expect(pid) then looks for the main window of that process:
// the first mapped window of at least 400 x 300 whose _NET_WM_PID is pid; `painted` is the
// moment the server has seen drawing that covers the whole of it.
class XWatch {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool contains(int px, int py) const
        {
            return px >= x && py >= y && px < x + width && py < y + height;
        }
    };
    // The main window's pixels, 0xRRGGBB.
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    };

    ~XWatch()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    bool connect(const std::string &display)
    {
        m_display = display;
        m_conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return false;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "the X server has no DAMAGE extension\n");
            return false;
        }
        m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            m_conn, xcb_damage_query_version(m_conn, XCB_DAMAGE_MAJOR_VERSION, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        // Structure notifications of the root carry the answers to pings.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = internAtom("_NET_WM_PID");
        m_protocolsAtom = internAtom("WM_PROTOCOLS");
        m_pingAtom = internAtom("_NET_WM_PING");
        xcb_flush(m_conn);
        return true;
    }

    const std::string &display() const { return m_display; }

    // Forgets what was seen and looks for the main window of pid from now on.
    void expect(pid_t pid)
    {
        m_pid = pid;
        m_main = XCB_NONE;
        mapped.reset();
        painted.reset();
        m_lastDamage.reset();
    }

    // Handles events for up to timeoutMs (returns earlier once something arrived).
    void handleEvents(int timeoutMs)
    {
        pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        poll(&p, 1, timeoutMs);
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
            handle(event, Clock::now());
            std::free(event);
        }
    }

    // Handles events until the time point.
    void runUntil(Clock::time_point end)
    {
        while (Clock::now() < end)
            handleEvents(int(std::max(1.0, msBetween(Clock::now(), end))));
    }

    // Waits until the main window is painted or the process ended; false on timeout.
    bool waitPainted(int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!painted && Clock::now() < deadline && waitpid(m_pid, nullptr, WNOHANG) == 0)
            handleEvents(50);
        return painted.has_value();
    }

    // The main window on the screen.
    Rect mainRect() const
    {
        const auto it = m_windows.find(m_main);
        return it == m_windows.end() ? Rect{} : it->second;
    }

    // The last drawing seen in the main window (any part of it).
    std::optional<Clock::time_point> lastDamage() const { return m_lastDamage; }

    // Sends _NET_WM_PING to the main window and waits for the answer: the program's
    // user-interface thread answers it when it gets to its events. The time in ms, or none
    // after timeoutMs.
    std::optional<double> ping(int timeoutMs)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_main;
        event.type = m_protocolsAtom;
        event.data.data32[0] = m_pingAtom;
        event.data.data32[1] = ++m_pingSerial;
        event.data.data32[2] = m_main;
        m_pingAnswered = false;
        const Clock::time_point sent = Clock::now();
        xcb_send_event(m_conn, 0, m_main, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_conn);
        const Clock::time_point deadline = sent + std::chrono::milliseconds(timeoutMs);
        while (!m_pingAnswered && Clock::now() < deadline)
            handleEvents(int(std::max(1.0, msBetween(Clock::now(), deadline))));
        if (!m_pingAnswered)
            return std::nullopt;
        return msBetween(sent, m_pingAt);
    }

    // The main window's pixels as they are now.
    std::optional<Image> grab()
    {
        const Rect r = mainRect();
        if (r.width <= 0)
            return std::nullopt;
        xcb_get_image_reply_t *reply =
            xcb_get_image_reply(m_conn,
                                xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_main, 0, 0,
                                              uint16_t(r.width), uint16_t(r.height), ~0u),
                                nullptr);
        if (!reply)
            return std::nullopt;
        Image image;
        image.width = r.width;
        image.height = r.height;
        const int length = xcb_get_image_data_length(reply);
        const uint8_t *data = xcb_get_image_data(reply);
        if (reply->depth != 24 || length < r.width * r.height * 4) {
            std::free(reply);
            return std::nullopt;
        }
        image.pixels.resize(size_t(r.width) * r.height);
        std::memcpy(image.pixels.data(), data, image.pixels.size() * 4);
        for (uint32_t &p : image.pixels)
            p &= 0xffffff;
        std::free(reply);
        return image;
    }

    // Centres of the spots of one colour (within tolerance per channel) inside area (window
    // coordinates), in screen coordinates, top to bottom. Pixels within 24 px of a spot's
    // first pixel belong to that spot; spots of fewer than minPixels are dropped.
    std::vector<std::pair<int, int>> spots(const Image &image, uint32_t rgb, const Rect &area,
                                           int minPixels = 20, int tolerance = 6) const
    {
        struct Spot {
            int x0, y0;
            long sx = 0, sy = 0, n = 0;
        };
        std::vector<Spot> found;
        auto near = [&](uint32_t p) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((p >> shift) & 0xff) - int((rgb >> shift) & 0xff)) > tolerance)
                    return false;
            }
            return true;
        };
        for (int y = std::max(0, area.y); y < std::min(image.height, area.y + area.height); ++y) {
            for (int x = std::max(0, area.x); x < std::min(image.width, area.x + area.width); ++x) {
                if (!near(image.at(x, y)))
                    continue;
                auto spot = std::find_if(found.begin(), found.end(), [&](const Spot &s) {
                    return std::abs(s.x0 - x) < 24 && std::abs(s.y0 - y) < 24;
                });
                if (spot == found.end())
                    spot = found.insert(found.end(), Spot{x, y});
                spot->sx += x;
                spot->sy += y;
                ++spot->n;
            }
        }
        const Rect w = mainRect();
        std::vector<std::pair<int, int>> centres;
        for (const Spot &s : found) {
            if (s.n >= minPixels)
                centres.emplace_back(w.x + int(s.sx / s.n), w.y + int(s.sy / s.n));
        }
        return centres;
    }

    // Runs xdotool on this display, for example {"mousemove", "10", "20", "click", "1"}.
    bool xdotool(const std::vector<std::string> &args)
    {
        std::vector<std::string> items{"xdotool"};
        items.insert(items.end(), args.begin(), args.end());
        ExecArgs argv(items);
        const std::string display = "DISPLAY=" + m_display;
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", m_display.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execvp("xdotool", argv.get());
            _exit(127);
        }
        int status = 0;
        while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0)
            handleEvents(5);
        return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool click(int x, int y)
    {
        return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }

private:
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

    void handle(xcb_generic_event_t *event, Clock::time_point now)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation, before the program can draw into it.
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            m_windows[e->window] = {e->x, e->y, e->width, e->height};
            xcb_damage_create(m_conn, xcb_generate_id(m_conn), e->window,
                              XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
            xcb_flush(m_conn);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (auto it = m_windows.find(e->window); it != m_windows.end())
                it->second = {e->x, e->y, e->width, e->height};
        } else if (type == XCB_MAP_NOTIFY && m_main == XCB_NONE) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const auto it = m_windows.find(e->window);
            if (it != m_windows.end() && it->second.width >= 400 && it->second.height >= 300 &&
                windowPid(e->window) == m_pid) {
                m_main = e->window;
                mapped = now;
            }
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (e->type == m_protocolsAtom && e->data.data32[0] == m_pingAtom &&
                e->data.data32[1] == m_pingSerial && !m_pingAnswered) {
                m_pingAnswered = true;
                m_pingAt = now;
            }
        } else if (type == m_damageNotify) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            if (e->drawable != m_main)
                return;
            m_lastDamage = now;
            if (!painted && e->area.width >= e->geometry.width &&
                e->area.height >= e->geometry.height)
                painted = now;
            // Once painted, every drawing is reported: the damage seen is cleared each time.
            if (painted) {
                xcb_damage_subtract(m_conn, e->damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_conn);
            }
        }
    }

public:
    std::optional<Clock::time_point> mapped;
    std::optional<Clock::time_point> painted;

private:
    xcb_connection_t *m_conn = nullptr;
    std::string m_display;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_atom_t m_protocolsAtom = XCB_NONE;
    xcb_atom_t m_pingAtom = XCB_NONE;
    uint8_t m_damageNotify = 0;
    pid_t m_pid = -1;
    std::map<xcb_window_t, Rect> m_windows;
    xcb_window_t m_main = XCB_NONE;
    std::optional<Clock::time_point> m_lastDamage;
    uint32_t m_pingSerial = 0;
    bool m_pingAnswered = false;
    Clock::time_point m_pingAt;
};

} // namespace benchx
