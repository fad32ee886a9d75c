#include "vl_lib/data_file_saver.h"

#include "vl_lib/data_file.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"

#include <QDir>
#include <QFileInfo>

DataFileSaver::DataFileSaver(Writer writer) : m_writer(std::move(writer))
{
    m_thread = std::thread([this] { run(); });
}

DataFileSaver::~DataFileSaver()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

DataFileSaver &DataFileSaver::instance()
{
    // Made on first use (the first read or save of a data file), and freed after main()
    // returns, writing what is still pending.
    static DataFileSaver saver(&DataFile::writeAtomic);
    return saver;
}

QString DataFileSaver::keyOf(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void DataFileSaver::save(const QString &path, const QByteArray &bytes)
{
    if (DataFile::isHeldBack(path)) {
        qCDebug(vlTrace).noquote() << "not saved, held back in this run:" << path;
        return;
    }
    const QString key = keyOf(path);
    {
        const std::lock_guard lock(m_mutex);
        const auto [waiting, added] = m_waiting.insert_or_assign(key, Save{path, bytes});
        (void)waiting;
        // A newer content of a waiting file takes the older one's turn.
        if (added)
            m_order.push_back(key);
    }
    m_wake.notify_one();
}

void DataFileSaver::flush()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_order.empty() && !m_writingKey; });
}

std::optional<QByteArray> DataFileSaver::pending(const QString &path) const
{
    const QString key = keyOf(path);
    const std::lock_guard lock(m_mutex);
    if (const auto waiting = m_waiting.find(key); waiting != m_waiting.end())
        return waiting->second.bytes;
    if (m_writingKey == key)
        return m_writingBytes;
    return std::nullopt;
}

DataFileSaver::Writer DataFileSaver::setWriter(Writer writer)
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_order.empty() && !m_writingKey; });
    std::swap(m_writer, writer);
    return writer;
}

void DataFileSaver::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_order.empty(); });
        // Ends only once nothing waits, so freeing the saver writes what is pending.
        if (m_order.empty())
            return;
        const QString key = m_order.front();
        m_order.pop_front();
        const auto waiting = m_waiting.find(key);
        Save save = std::move(waiting->second);
        m_waiting.erase(waiting);
        m_writingKey = key;
        m_writingBytes = save.bytes;
        const Writer writer = m_writer;
        lock.unlock();
        // The failure is logged here, once; the file stays as it was.
        ErrorCapture::run([&] { writer(save.path, save.bytes); });
        lock.lock();
        m_writingKey.reset();
        m_writingBytes.clear();
        m_written.notify_all();
    }
}
