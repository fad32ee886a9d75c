#include "vl_lib/com/autoreply/auto_reply_run_job.h"

#include <QThread>

AutoReplyRunJob::AutoReplyRunJob(std::unique_ptr<AutoReplyRunner> runner,
                                 QList<QByteArray> frames, QObject *parent)
    : QObject(parent), m_runner(std::move(runner)), m_frames(std::move(frames))
{
}

AutoReplyRunJob::~AutoReplyRunJob()
{
    if (!m_thread)
        return;
    cancel();
    m_thread->wait();
    delete m_thread;
}

void AutoReplyRunJob::start()
{
    if (m_thread)
        return;
    m_running = true;
    m_thread = QThread::create([this] { work(); });
    // Delivered on this object's thread, after every frameDone the worker posted.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}

void AutoReplyRunJob::cancel()
{
    m_cancel.store(true);
}

void AutoReplyRunJob::work()
{
    for (qsizetype i = 0; i < m_frames.size() && !m_cancel.load(); ++i) {
        AutoReplyRunner::Result result = m_runner->run(m_frames[i]);
        // Posted to this object's thread; dropped with the object if it goes first (it
        // waits for this thread before it goes).
        QMetaObject::invokeMethod(
            this, [this, index = int(i), result = std::move(result)] { emit frameDone(index, result); },
            Qt::QueuedConnection);
    }
}
