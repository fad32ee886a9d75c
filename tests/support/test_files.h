#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file helpers for tests of the data files.
class TestFiles {
public:
    TestFiles() = delete;

    // Replaces the file's content, once the data-file saves handed in so far are written
    // (so none of them lands after it); false when it cannot be written.
    static bool write(const QString &path, const QByteArray &content);
    // The file's content once the data-file saves handed in so far are written, or empty
    // when it cannot be read.
    static QByteArray read(const QString &path);
    // Waits until every data-file save handed in is written, and delivers the log lines
    // their failures gave to the log's observers (LogCapture).
    static void waitForSaves();
    // Paths of the copies set aside for the data file at path ("<name>.unreadable-*").
    static QStringList setAside(const QString &path);
};
