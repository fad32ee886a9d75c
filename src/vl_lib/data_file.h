#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

// Reading and writing of the program's small data files (config.jsn, comList.jsn, ...).
//
// Writes are atomic (temporary file, then rename), so a crash or two overlapping saves
// never leave a truncated or mixed file. A file that exists but cannot be read or
// understood is first copied aside ("<name>.unreadable-<yyyyMMdd-HHmmss>"), so that no
// later save destroys the user's data, and the failure is logged with the tag "MDATA".
class DataFile {
public:
    enum class LoadResult { Missing, Loaded, Failed };

    DataFile() = delete;

    // Reads the file at path, parses it as JSON and hands it to apply. apply may throw
    // (VlError, nlohmann::json::exception) to refuse the content. Failures are set aside
    // and logged; only a missing file is left to the caller.
    static LoadResult load(const QString &path,
                           const std::function<void(const nlohmann::ordered_json &)> &apply);

    // Replaces the file's content atomically. Throws VlError on failure.
    static void writeAtomic(const QString &path, const QByteArray &bytes);
    static void writeJson(const QString &path, const nlohmann::ordered_json &value);

    // Copies the file next to itself under a name that no save uses; returns that name,
    // or an empty text when the copy failed.
    static QString setAside(const QString &path);

    // Compact JSON text (no spaces, no line breaks) as UTF-8.
    static QByteArray compact(const nlohmann::ordered_json &value);
};
