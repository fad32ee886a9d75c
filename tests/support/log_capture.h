#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// Collects the lines MLog writes, from whichever thread logs them (port work
// logs on its own thread), so a test sees them as soon as the call that logged returns.
class LogCapture : public QObject {
    Q_OBJECT
public:
    LogCapture();

    QStringList lines() const;
    // Lines logged with this tag ("[error]" + tag + "::" ...).
    QStringList withTag(const QString &tag) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};
