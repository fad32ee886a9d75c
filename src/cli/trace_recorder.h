#pragma once

#include <QStringList>
#include <QtGlobal>

// Keeps the program's console traces (the "vl.trace" category) written while it lives on
// this thread, even when the category is off: the command-line modes keep the traces off and
// take from them only the reason a port failed to open. Lines of a category that is on are
// printed as before as well. One recorder at a time.
class TraceRecorder {
public:
    TraceRecorder();
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder &) = delete;
    TraceRecorder &operator=(const TraceRecorder &) = delete;

    const QStringList &lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    bool m_wasOn = false;
};
