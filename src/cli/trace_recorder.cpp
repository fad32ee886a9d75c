#include "cli/trace_recorder.h"

#include "vl_lib/mlog.h"

#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

// The recorder's lines, the thread it records on, and whether the traces are also printed.
QStringList *g_lines = nullptr;
QThread *g_thread = nullptr;
bool g_print = false;
QtMessageHandler g_previous = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The categories as the rules have them, with the traces on while a recorder lives.
void traceOn(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (std::strcmp(category->categoryName(), vlTrace().categoryName()) == 0)
        category->setEnabled(QtDebugMsg, true);
}

} // namespace

TraceRecorder::TraceRecorder()
{
    Q_ASSERT(!g_lines);
    m_wasOn = vlTrace().isDebugEnabled();
    g_lines = &m_lines;
    g_thread = QThread::currentThread();
    g_print = m_wasOn;
    m_previous = qInstallMessageHandler(&TraceRecorder::handle);
    g_previous = m_previous;
    g_previousFilter = QLoggingCategory::installFilter(&traceOn);
}

TraceRecorder::~TraceRecorder()
{
    // Putting the previous filter back applies the rules to every category again.
    QLoggingCategory::installFilter(g_previousFilter);
    qInstallMessageHandler(m_previous);
    g_lines = nullptr;
    g_thread = nullptr;
}

void TraceRecorder::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const bool trace =
        context.category && std::strcmp(context.category, vlTrace().categoryName()) == 0;
    if (trace && g_lines && QThread::currentThread() == g_thread) {
        g_lines->append(text);
        if (!g_print)
            return;
    }
    if (g_previous)
        g_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}
