#pragma once

// How fast the window answers while a bench runs: a thread posts a key press to a widget
// every 20 ms, stamped when posted; the widget's filter notes when the UI thread gets it.

#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

class BenchTypist : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    // Starts typing into target (the UI thread must run its event loop meanwhile).
    explicit BenchTypist(QWidget *target) : m_target(target)
    {
        target->installEventFilter(this);
        // A key event made without a keyboard device makes one, owned by the application:
        // that has to happen on the UI thread, not in the typist thread.
        QInputDevice::primaryKeyboard();
        m_thread = std::thread([this] {
            while (!m_stop) {
                auto *key = new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                          QStringLiteral("a"));
                key->setTimestamp(quint64(Clock::now().time_since_epoch().count()));
                QCoreApplication::postEvent(m_target, key);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~BenchTypist() override
    {
        stop();
        m_target->removeEventFilter(this);
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Milliseconds from posting to arrival, one per key press that arrived.
    const QList<double> &latency() const { return m_latency; }
    void clear() { m_latency.clear(); }

    static double percentile(QList<double> values, double p)
    {
        if (values.isEmpty())
            return 0;
        std::sort(values.begin(), values.end());
        const qsizetype i =
            std::min(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
        return values.at(i);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const auto posted = Clock::time_point(Clock::duration(key->timestamp()));
        m_latency.append(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        return true;
    }

private:
    QWidget *m_target;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    QList<double> m_latency;
};
