#pragma once

#include "vl_lib/com/autoreply/auto_reply_runner.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <memory>

class QThread;

// One run of frames through an auto-reply runner on a thread of its own, so a window that
// starts it never waits for a script: each frame's result comes back as a signal on the
// thread that made the job. The runner's copies of the rules are made when the job is made
// (on the calling thread); the runner is used by the job's thread alone from start() on.
//
// cancel() stops the run before its next frame; a frame already running ends by itself
// within the engine's limits (the time limit per script rule). Destroying the job cancels
// it and waits for that frame.
class AutoReplyRunJob : public QObject {
    Q_OBJECT
public:
    AutoReplyRunJob(std::unique_ptr<AutoReplyRunner> runner, QList<QByteArray> frames,
                    QObject *parent = nullptr);
    ~AutoReplyRunJob() override;

    // Starts the run; once only.
    void start();
    void cancel();
    // Started and not yet finished (finished() not yet delivered).
    bool isRunning() const { return m_running; }
    bool isCancelled() const { return m_cancel.load(); }
    qsizetype frameCount() const { return m_frames.size(); }

signals:
    // The result of frame index (0-based), in frame order.
    void frameDone(int index, const AutoReplyRunner::Result &result);
    // After the last frame's result, or after a cancel.
    void finished();

private:
    void work();

    std::unique_ptr<AutoReplyRunner> m_runner;
    QList<QByteArray> m_frames;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    QThread *m_thread = nullptr;
};
