#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class AutoReply;

// Script files for script auto-reply rules, in a temporary folder of their own.
class ScriptFiles {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes (replaces) the file; its path.
    QString write(const QString &name, const QByteArray &code);
    // A script rule (match type 4, no match data) running code from a new file.
    std::shared_ptr<AutoReply> rule(const QByteArray &code);
    // A script rule running the file at path.
    static std::shared_ptr<AutoReply> ruleFor(const QString &path);

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};
