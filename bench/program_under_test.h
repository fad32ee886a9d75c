#pragma once

// The built program as bench_program runs it: its data folder written by the bench, started on
// the bench's Xvfb with the ioctl shim, its ports opened by clicks as a user opens them.

#include "bench_x11.h"
#include "virtual_ports.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/data_file_saver.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <random>

struct ProgramOptions {
    QString program;
    QString shim;
    int gap = 50;
    bool quick = false;
};

class ProgramUnderTest {
public:
    using Clock = benchx::Clock;
    // Changes an entry's options before it is stored (index, options).
    using Adjust = std::function<void(int, ComOptions &)>;

    // The data folder of one run: n port entries /dev/ttyV0 .. recording into recvK.log in
    // the folder (or answering with the auto-reply list "bench": head 01 03 answered with 06).
    static bool writeData(const QString &dir, int n, int gap, bool autoReply,
                          const Adjust &adjust = {})
    {
        if (!QDir(dir).mkpath(QStringLiteral("mdata")))
            return false;
        MConfig::instance().workPath = dir;
        AutoReplyManager::instance().lists.clear();
        auto list = std::make_shared<AutoReplyList>(QStringLiteral("bench"));
        list->autoReply.append(std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Head,
                              .recvMatch = QStringLiteral("01 03"),
                              .recvMatchHex = true,
                              .sendStr = QStringLiteral("06"),
                              .sendHex = true}));
        AutoReplyManager::instance().lists.append(list);
        ComManager manager(ComManager::instance().services());
        for (int i = 0; i < n; ++i) {
            ComOptions options{.gapTime = gap,
                               .recvSave = !autoReply,
                               .recvFileName = dir + QStringLiteral("/recv%1.log").arg(i),
                               .autoReplyEnable = autoReply,
                               .autoReplyName = QStringLiteral("bench")};
            options.line.baudrate = 921600;
            if (adjust)
                adjust(i, options);
            manager.addCom(std::make_shared<Com>(VirtualPorts::portName(i % 64), options,
                                                 ComManager::instance().services()));
        }
        AutoReplyManager::instance().doSave();
        manager.doSave();
        // Written before the program reads them; a failed save is logged by the saver.
        DataFileSaver::instance().flush();
        for (const QString &file : {AutoReplyManager::filePath(),
                                    MConfig::instance().dataPath(QStringLiteral("comList.jsn"))}) {
            if (!QFileInfo::exists(file)) {
                std::fprintf(stderr, "program: %s was not written\n", qPrintable(file));
                return false;
            }
        }
        return true;
    }

    // One run of the program: started on the display, its window painted, then ended with
    // SIGTERM (the program writes its receive files out as it quits).
    ProgramUnderTest(benchx::XWatch &watch, const ProgramOptions &options)
        : m_watch(watch), m_options(options)
    {
    }
    ~ProgramUnderTest() { stop(); }
    ProgramUnderTest(const ProgramUnderTest &) = delete;
    ProgramUnderTest &operator=(const ProgramUnderTest &) = delete;

    bool start(const QString &dir, int timeoutMs = 60000)
    {
        m_dir = dir;
        benchx::ExecArgs program({QFile::encodeName(m_options.program).toStdString()});
        benchx::ExecArgs env(benchx::environmentWith(
            {"DISPLAY=" + m_watch.display(), "QT_QPA_PLATFORM=xcb", "HOME=" + dir.toStdString(),
             "LD_PRELOAD=" + m_options.shim.toStdString()}));
        started = Clock::now();
        m_pid = benchx::startChild(program, env, dir, dir + QStringLiteral("/program.log"));
        m_watch.expect(m_pid);
        if (!m_watch.waitPainted(timeoutMs)) {
            QFile log(dir + QStringLiteral("/program.log"));
            const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : "";
            std::fprintf(stderr, "program: no painted window; its output:\n%s\n",
                         said.constData());
            return false;
        }
        return true;
    }

    void stop()
    {
        benchx::stopChild(m_pid);
        m_pid = -1;
    }

    pid_t pid() const { return m_pid; }

    // Opens the first n ports as a user does: the connect button of each closed port's card
    // (its red icon), then a tap on the card for its tab; scrolls the list on while closed
    // ports remain.
    bool connectAll(VirtualPorts &ports, int n)
    {
        auto open = [&] {
            int count = 0;
            for (int i = 0; i < n; ++i)
                count += ports.isPortOpen(i) ? 1 : 0;
            return count;
        };
        for (int round = 0; round < 40 && open() < n; ++round) {
            const std::optional<benchx::XWatch::Image> image = m_watch.grab();
            if (!image)
                return false;
            // The port list is the left pane, below the title bar.
            const benchx::XWatch::Rect list{0, 60, image->width * 2 / 5, image->height - 60};
            const auto closed = m_watch.spots(*image, 0xF56C6C, list);
            for (const auto &[x, y] : closed) {
                const int before = open();
                m_watch.click(x, y);
                waitFor([&] { return open() > before; }, 3000);
                m_watch.click(std::max(m_watch.mainRect().x + 30, x - 150), y);
                m_watch.runUntil(Clock::now() + std::chrono::milliseconds(100));
            }
            if (closed.empty() || open() < n) {
                // Further cards below.
                m_watch.xdotool({"mousemove", std::to_string(m_watch.mainRect().x + 100),
                                 std::to_string(m_watch.mainRect().y + 300), "click", "--repeat",
                                 "3", "5"});
                m_watch.runUntil(Clock::now() + std::chrono::milliseconds(200));
            }
        }
        // The mouse rests outside the window, so no tooltip or highlight comes and goes.
        m_watch.xdotool({"mousemove", "5", "5"});
        m_watch.runUntil(Clock::now() + std::chrono::milliseconds(500));
        return open() == n;
    }

    template <typename Fn> bool waitFor(Fn done, int timeoutMs)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            m_watch.handleEvents(5);
        }
        return true;
    }

    // Pings the window until done(), pausing between pings for least ms and up to spread ms
    // more at random; the answer times in ms (unanswered pings count with the time waited).
    template <typename Fn> std::vector<double> pingUntil(Fn done, int least = 5, int spread = 20)
    {
        std::vector<double> answers;
        std::minstd_rand pause(11);
        while (!done()) {
            answers.push_back(m_watch.ping(5000).value_or(5000));
            m_watch.runUntil(Clock::now() +
                             std::chrono::milliseconds(least + pause() % (spread + 1)));
        }
        return answers;
    }

    qint64 fileSize(const QString &name) const { return QFileInfo(m_dir + u'/' + name).size(); }

    Clock::time_point started;

private:
    benchx::XWatch &m_watch;
    const ProgramOptions &m_options;
    QString m_dir;
    pid_t m_pid = -1;
};

