#include "support/log_capture.h"

#include "support/test_files.h"

#include "vl_lib/mlog.h"

LogCapture::LogCapture()
{
    // Lines of saves handed in before are not collected: they are written and logged first.
    TestFiles::waitForSaves();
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
