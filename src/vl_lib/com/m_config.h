#pragma once

#include "vl_lib/single_instance.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The settings: the data directory ("mdata" under workPath), the two file-name
// templates for receive files and script logs, and the interface language, stored in
// mdata/config.jsn.
class MConfig : public SingleInstance<MConfig> {
public:
    MConfig() = default;

    std::optional<QString> fileLog;
    std::optional<QString> fileJsLog;
    std::optional<QString> workPath;
    // "language": "zh" or "en"; unset (a file without the key) and any other value mean
    // Chinese. Written after the templates, and only once it is set.
    std::optional<QString> language;

    // Keyboard mode: what Backspace sends ("kbBackspace": "del" for DEL 0x7F, "bs" for BS
    // 0x08) and the pace of a paste ("pasteMs": milliseconds per byte, 0 to 1000). Written
    // after the language, and only once set.
    std::optional<bool> backspaceDel;
    std::optional<int> pasteMs;

    // Whether the stored language is English.
    bool isEnglish() const { return language == QStringLiteral("en"); }
    bool backspaceSendsDel() const { return backspaceDel.value_or(true); }
    int pasteMsPerByte() const { return pasteMs.value_or(2); }
    static constexpr int kMaxPasteMs = 1000;

    // workPath = the working directory (back-slashes as "/"); creates "mdata" when it is
    // missing, reads config.jsn and applies the default templates to absent or empty ones.
    void doInit();
    void doInit(const QString &workDir);
    // Hands config.jsn's new content to the data-file saver, which replaces the file
    // atomically off this thread and logs a failure ("MDATA").
    void doSave() const;

    // Path of a data file: workPath (or ".") + "/mdata/" + name.
    QString dataPath(const QString &name) const;

    // Expands "%S" (the port name without its directory part; host_port for a network
    // port), "%Y", "%M", "%D", "%h", "%m", "%s" in that order, all from one reading of the
    // clock.
    static QString STRConvert(const QString &pattern, const QString &portName);
    static QString STRConvert(const QString &pattern, const QString &portName,
                              const QDateTime &now);

    // Makes the file ready for writing: its directory present (missing directories are
    // created below the nearest existing ancestor) and the file empty. False when the
    // path has no "/" or no existing ancestor. Throws VlError when creating fails, and,
    // before anything is made or emptied, for a path no recording may go to (RecordPath).
    static bool doPathReady(const QString &path);

    // The expanded script-log path of a port, prepared for writing; "" when there is no
    // script-log template.
    QString getFileJsLog(const QString &portName) const;
    // The template expanded for a port and made ready for writing; throws as
    // doPathReady does. Any thread.
    static QString readyFile(const QString &pattern, const QString &portName);

private:
    static bool _doPathReady(const QString &dir);
};
