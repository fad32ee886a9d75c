#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// Collects the lines MLog writes while it lives, from whichever thread logs them (port work
// logs on its own), so a test sees them as soon as the call that logged returns; not those of
// data-file saves handed in before it was made.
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
