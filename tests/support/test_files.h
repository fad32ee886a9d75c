#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file helpers for tests of the data files.
class TestFiles {
public:
    TestFiles() = delete;

    // Replaces the file's content; false when it cannot be written.
    static bool write(const QString &path, const QByteArray &content);
    // The file's content, or empty when it cannot be read.
    static QByteArray read(const QString &path);
    // Paths of the copies set aside for the data file at path ("<name>.unreadable-*").
    static QStringList setAside(const QString &path);
};
