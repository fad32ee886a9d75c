#include "support/log_capture.h"

#include "vl_lib/mlog.h"

LogCapture::LogCapture()
{
    connect(&MLog::instance(), &MLog::logged, this,
            [this](const QString &line) { m_lines.append(line); });
}

QStringList LogCapture::withTag(const QString &tag) const
{
    const QString head = QStringLiteral("[error]") + tag + QStringLiteral("::");
    QStringList found;
    for (const QString &line : m_lines) {
        if (line.startsWith(head))
            found.append(line);
    }
    return found;
}
