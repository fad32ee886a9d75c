#include "vl_lib/data_file.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

DataFile::LoadResult DataFile::load(
    const QString &path, const std::function<void(const nlohmann::ordered_json &)> &apply)
{
    QFile file(path);
    if (!file.exists())
        return LoadResult::Missing;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw VlError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        file.close();
        apply(nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size()));
        return LoadResult::Loaded;
    } catch (...) {
        const QString reason = ErrorCapture::describe(std::current_exception());
        const QString copy = setAside(path);
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("%1 cannot be read (%2); %3")
                    .arg(path, reason,
                         copy.isEmpty() ? QStringLiteral("it could not be copied aside")
                                        : QStringLiteral("kept as ") + copy));
        return LoadResult::Failed;
    }
}

void DataFile::writeAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw VlError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw VlError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

void DataFile::writeJson(const QString &path, const nlohmann::ordered_json &value)
{
    writeAtomic(path, compact(value));
}

QString DataFile::setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    return QFile::copy(path, target) ? target : QString();
}

QByteArray DataFile::compact(const nlohmann::ordered_json &value)
{
    // Invalid UTF-8 cannot reach here from QString, but replace rather than throw.
    return QByteArray::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
