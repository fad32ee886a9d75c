#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// The receive file of a port entry: display text appended in UTF-8, collected in memory and
// written at least every kFlushMs (or once kFlushBytes are waiting), through a file kept open
// between writes. close() and destruction write what is still waiting (the port's work closes
// it when the program quits).
//
// The file is only ever a regular file, opened without blocking: a FIFO or a device at the
// path is refused. When the file at the path is deleted or replaced while it is open (the
// path no longer leads to the open file), the next write creates the file at the path again
// and appends there.
class RecvFile : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 100;
    static constexpr qsizetype kFlushBytes = 256 * 1024;

    explicit RecvFile(QObject *parent = nullptr);
    ~RecvFile() override;

    // Appends text to the file at path (created when missing); a new path first writes
    // out and closes the previous file.
    void append(const QString &path, const QString &text);
    // Writes what is waiting. A failure is logged once with "MDATA" (again only after a
    // write has succeeded) and the waiting text is dropped.
    void flush();
    // Writes what is waiting and closes the file.
    void close();

private:
    bool openAtPath(QString *reason);
    bool pathLeadsToOpenFile() const;

    QFile m_file;
    QString m_path;
    QByteArray m_pending;
    QTimer m_timer;
    bool m_failing = false;
};
