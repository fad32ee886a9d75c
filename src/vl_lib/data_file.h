#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

// Reading and writing of the program's small data files (config.jsn, comList.jsn, ...).
//
// Writes are atomic (temporary file, then rename), so a crash, a full disk or two
// overlapping saves never leave a truncated or mixed file. Saves go through the process's
// DataFileSaver, which writes them off the calling thread. A file that exists but cannot be
// read or understood is first copied aside ("<name>.unreadable-<yyyyMMdd-HHmmss>"), so that
// no later save destroys the user's data, and the failure is logged with the tag "MDATA".
// When it cannot be copied aside (a full disk, a FIFO or device at its path), it is held
// back: no save replaces it for the rest of the run, and changes stay in memory.
class DataFile {
public:
    enum class LoadResult { Missing, Loaded, Failed };

    // JSON nested deeper than this is refused as unreadable.
    static constexpr int kMaxDepth = 512;

    DataFile() = delete;

    // Reads the file at path (a regular file of at most 16 MiB, opened without blocking),
    // parses it as JSON and hands it to apply. apply may throw (VlError,
    // nlohmann::json::exception) to refuse the content. Failures are set aside and logged;
    // only a missing file is left to the caller. While a save of the file is not written yet,
    // its content is read instead (a refusal of it is logged; nothing on disk is touched).
    static LoadResult load(const QString &path,
                           const std::function<void(const nlohmann::ordered_json &)> &apply);

    // Parses JSON text. Throws VlError for nesting deeper than kMaxDepth (before any deeper
    // structure is built) and nlohmann::json::exception for text that is not JSON.
    static nlohmann::ordered_json parse(const QByteArray &bytes);

    // Replaces the file's content atomically, on the calling thread; every write, the sync
    // and the final rename are checked, and on any failure the old file stays as it was.
    // Throws VlError naming the file on failure. A held-back file is left alone.
    static void writeAtomic(const QString &path, const QByteArray &bytes);
    // Hands the value's compact text to the process's DataFileSaver and returns at once; the
    // saver writes it with writeAtomic and logs a failure.
    static void saveJson(const QString &path, const nlohmann::ordered_json &value);

    // Copies the file next to itself under a name that no save uses; returns that name,
    // or an empty text when the copy failed (with the reason in *reason).
    static QString setAside(const QString &path, QString *reason = nullptr);

    // Whether saves to path are held back in this run (see above).
    static bool isHeldBack(const QString &path);

    // Compact JSON text (no spaces, no line breaks) as UTF-8.
    static QByteArray compact(const nlohmann::ordered_json &value);

private:
    static LoadResult loadPending(const QString &path, const QByteArray &bytes,
                                  const std::function<void(const nlohmann::ordered_json &)> &apply);
    static void refuse(const QString &path, const QString &reason);
};
