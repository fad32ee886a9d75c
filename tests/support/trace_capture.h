#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the console traces (qDebug and the logging categories) printed while it lives.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    // Whether some line holds part.
    bool contains(const QString &part) const;

    QStringList lines;

private:
    QtMessageHandler m_previous = nullptr;
};
