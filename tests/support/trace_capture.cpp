#include "support/trace_capture.h"

#include <algorithm>

namespace {

QStringList *g_traces = nullptr;

void collectTrace(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_traces)
        g_traces->append(message);
}

} // namespace

TraceCapture::TraceCapture()
{
    g_traces = &lines;
    m_previous = qInstallMessageHandler(collectTrace);
}

TraceCapture::~TraceCapture()
{
    qInstallMessageHandler(m_previous);
    g_traces = nullptr;
}

bool TraceCapture::contains(const QString &part) const
{
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const QString &line) { return line.contains(part); });
}
