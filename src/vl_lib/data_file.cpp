#include "vl_lib/data_file.h"

#include "vl_lib/data_file_saver.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/vl_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The files that are not saved over in this run.
QMutex g_heldMutex;
QSet<QString> g_held;

QString heldKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void writeFailed(const QString &path, const QString &reason)
{
    throw VlError(QStringLiteral("cannot write %1: %2 (the file was left as it was)")
                      .arg(path, reason.isEmpty() ? QStringLiteral("write error") : reason));
}

} // namespace

#include <nlohmann/json.hpp>

DataFile::LoadResult DataFile::load(
    const QString &path, const std::function<void(const nlohmann::ordered_json &)> &apply)
{
    if (const std::optional<QByteArray> pending = DataFileSaver::instance().pending(path))
        return loadPending(path, *pending, apply);
    QByteArray bytes;
    QString reason;
    switch (OutsideFile::readAll(path, &bytes, &reason)) {
    case OutsideFile::Read::Missing:
        return LoadResult::Missing;
    case OutsideFile::Read::Failed:
        refuse(path, reason);
        return LoadResult::Failed;
    case OutsideFile::Read::Ok:
        break;
    }
    try {
        apply(parse(bytes));
        return LoadResult::Loaded;
    } catch (...) {
        refuse(path, ErrorCapture::describe(std::current_exception()));
        return LoadResult::Failed;
    }
}

DataFile::LoadResult
DataFile::loadPending(const QString &path, const QByteArray &bytes,
                      const std::function<void(const nlohmann::ordered_json &)> &apply)
{
    try {
        apply(parse(bytes));
        return LoadResult::Loaded;
    } catch (...) {
        // The file on disk is not what was refused, so nothing is set aside.
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("%1 cannot be read from the save not yet written (%2)")
                    .arg(path, ErrorCapture::describe(std::current_exception())));
        return LoadResult::Failed;
    }
}

void DataFile::refuse(const QString &path, const QString &reason)
{
    // A FIFO or a device holds nothing to keep, and copying one would block or never end.
    QString copyError;
    const QString copy = QFileInfo(path).isFile() ? setAside(path, &copyError) : QString();
    QString outcome;
    if (!copy.isEmpty()) {
        outcome = QStringLiteral("kept as ") + copy;
    } else {
        {
            const QMutexLocker lock(&g_heldMutex);
            g_held.insert(heldKey(path));
        }
        outcome = copyError.isEmpty()
                      ? QStringLiteral("it is not saved over in this run; changes stay in memory")
                      : QStringLiteral("it could not be copied aside (%1), so it is not saved "
                                       "over in this run; changes stay in memory")
                            .arg(copyError);
    }
    MLog::e(QStringLiteral("MDATA"),
            QStringLiteral("%1 cannot be read (%2); %3").arg(path, reason, outcome));
}

nlohmann::ordered_json DataFile::parse(const QByteArray &bytes)
{
    using Json = nlohmann::ordered_json;
    // Refused while it is read: copying a deeper value would recurse once per level.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            throw VlError(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
        return true;
    };
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), limitDepth);
}

void DataFile::writeAtomic(const QString &path, const QByteArray &bytes)
{
    if (isHeldBack(path)) {
        qCDebug(vlTrace).noquote() << "not saved, held back in this run:" << path;
        return;
    }
    QSaveFile file(path);
    // Unbuffered and written straight to the system, so the write that meets a full disk
    // fails itself with the system's reason; a buffered one would fail only in commit()'s
    // flush, which QSaveFile does not count, and the short file would be renamed into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        writeFailed(path, file.errorString());
    if (QString reason; !OutsideFile::writeAll(file, bytes, &reason)) {
        file.cancelWriting();
        writeFailed(path, reason);
    }
    // Some file systems report a lack of space only when the data reach the disk.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        writeFailed(path, reason);
    }
    if (!file.commit())
        writeFailed(path, file.errorString());
}

void DataFile::saveJson(const QString &path, const nlohmann::ordered_json &value)
{
    DataFileSaver::instance().save(path, compact(value));
}

QString DataFile::setAside(const QString &path, QString *reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    QFile file(path);
    if (file.copy(target))
        return target;
    if (reason)
        *reason = file.errorString();
    return {};
}

bool DataFile::isHeldBack(const QString &path)
{
    const QMutexLocker lock(&g_heldMutex);
    return !g_held.isEmpty() && g_held.contains(heldKey(path));
}

QByteArray DataFile::compact(const nlohmann::ordered_json &value)
{
    // Invalid UTF-8 cannot reach here from QString, but replace rather than throw.
    return QByteArray::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
