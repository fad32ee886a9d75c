#pragma once

#include <QObject>
#include <QStringList>

// Collects every line the error log prints while it lives (not those of data-file saves
// handed in before it was made).
class LogCapture : public QObject {
    Q_OBJECT
public:
    LogCapture();

    const QStringList &lines() const { return m_lines; }
    // Lines logged with this tag ("[error]" + tag + "::" ...).
    QStringList withTag(const QString &tag) const;
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
