#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO for tests of code that must not block on one. It also keeps a regression from
// hanging the test: while the code under test still waits in open() after `patienceMs`, the
// guard opens the FIFO's other end and closes it again (and again every 200 ms after), which
// lets a blocked open() return and a following read() see the end of the data. fired() tells
// whether it had to. SIGPIPE is ignored from then on, so that a released writer gets EPIPE.
class FifoGuard {
public:
    explicit FifoGuard(const QString &path, int patienceMs = 3000);
    ~FifoGuard();
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    // The FIFO was made (mkfifo succeeded).
    bool made() const { return m_made; }
    // Somebody had to be released.
    bool fired() const { return m_fired; }

private:
    void watch(int patienceMs);

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
