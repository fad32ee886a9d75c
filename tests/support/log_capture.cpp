#include "support/log_capture.h"

#include "vl_lib/mlog.h"

LogCapture::LogCapture()
{
    connect(
        &MLog::instance(), &MLog::logged, this,
        [this](const QString &line) {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        },
        Qt::DirectConnection);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

QStringList LogCapture::withTag(const QString &tag) const
{
    const QString head = QStringLiteral("[error]") + tag + QStringLiteral("::");
    QStringList found;
    for (const QString &line : lines()) {
        if (line.startsWith(head))
            found.append(line);
    }
    return found;
}
