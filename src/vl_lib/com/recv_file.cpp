#include "vl_lib/com/recv_file.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/vl_error.h"

RecvFile::RecvFile(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ErrorCapture::run([this] { flush(); }); });
}

RecvFile::~RecvFile()
{
    close();
}

void RecvFile::append(const QString &path, const QString &text)
{
    if (path != m_path) {
        close();
        m_path = path;
    }
    m_pending.append(text.toUtf8());
    if (m_pending.size() >= kFlushBytes)
        flush();
    else if (!m_timer.isActive())
        m_timer.start(kFlushMs);
}

void RecvFile::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_pending, QByteArray());
    if (!m_file.isOpen()) {
        m_file.setFileName(m_path);
        m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (m_file.isOpen() && m_file.write(bytes) == bytes.size() && m_file.flush()) {
        m_failing = false;
        return;
    }
    const QString reason = m_file.errorString();
    m_file.close();
    if (!std::exchange(m_failing, true)) {
        ErrorCapture::run([&] {
            throw VlError(QStringLiteral("cannot write receive file %1: %2").arg(m_path, reason));
        });
    }
}

void RecvFile::close()
{
    flush();
    m_file.close();
}
