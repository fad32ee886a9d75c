#include "vl_lib/com/m_config.h"

#include "vl_lib/com/driver/net/net_port_name.h"
#include "vl_lib/com/entry/record_path.h"
#include "vl_lib/data_file.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

std::optional<QString> optionalText(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw VlError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<int> optionalInt(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw VlError(QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key)));
    return int(std::clamp<qint64>(it->get<qint64>(), 0, MConfig::kMaxPasteMs));
}

} // namespace

void MConfig::doInit()
{
    doInit(QDir::currentPath());
}

void MConfig::doInit(const QString &workDir)
{
    QString path = workDir;
    path.replace(u'\\', u'/');
    workPath = path;

    // Without "mdata" no change could ever be saved; make it rather than lose them.
    const QString dataDir = path + QStringLiteral("/mdata");
    if (!QFileInfo(dataDir).isDir() && !QDir().mkpath(dataDir))
        MLog::e(QStringLiteral("MDATA"), QStringLiteral("cannot create %1").arg(dataDir));

    fileLog.reset();
    fileJsLog.reset();
    language.reset();
    backspaceDel.reset();
    pasteMs.reset();
    DataFile::load(dataPath(QStringLiteral("config.jsn")), [this](const auto &json) {
        if (!json.is_object())
            throw VlError(QStringLiteral("config.jsn does not hold an object"));
        // Read both before storing, so a refused file leaves the defaults.
        auto log = optionalText(json, "fileLog");
        auto jsLog = optionalText(json, "fileJsLog");
        auto lang = optionalText(json, "language");
        const auto backspace = optionalText(json, "kbBackspace");
        const auto paste = optionalInt(json, "pasteMs");
        fileLog = std::move(log);
        fileJsLog = std::move(jsLog);
        language = std::move(lang);
        if (backspace)
            backspaceDel = *backspace != QStringLiteral("bs");
        pasteMs = paste;
    });
    if (!fileLog || fileLog->isEmpty())
        fileLog = path + QStringLiteral("/testLog/S_%S.log");
    if (!fileJsLog || fileJsLog->isEmpty())
        fileJsLog = path + QStringLiteral("/testLog/jsLog_%S.log");
}

void MConfig::doSave() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["fileLog"] = fileLog.value_or(QString()).toStdString();
    json["fileJsLog"] = fileJsLog.value_or(QString()).toStdString();
    if (language)
        json["language"] = language->toStdString();
    if (backspaceDel)
        json["kbBackspace"] = *backspaceDel ? "del" : "bs";
    if (pasteMs)
        json["pasteMs"] = *pasteMs;
    DataFile::saveJson(dataPath(QStringLiteral("config.jsn")), json);
}

QString MConfig::dataPath(const QString &name) const
{
    return workPath.value_or(QStringLiteral(".")) + QStringLiteral("/mdata/") + name;
}

QString MConfig::STRConvert(const QString &pattern, const QString &portName)
{
    return STRConvert(pattern, portName, QDateTime::currentDateTime());
}

QString MConfig::STRConvert(const QString &pattern, const QString &portName, const QDateTime &now)
{
    // A port on Linux is a device path; only its last part may go into a file name, or
    // the template would grow folders ("S_/dev/ttyUSB0.log"). A network port gives its host
    // and port ("S_192.168.1.5_4001.log").
    QString name = portName;
    if (const auto net = NetPortName::parse(portName)) {
        name = net->fileNamePart();
    } else {
        name.replace(u'\\', u'/');
        name = name.mid(name.lastIndexOf(u'/') + 1);
    }

    const QDate d = now.date();
    const QTime t = now.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out = pattern;
    out.replace(QStringLiteral("%S"), name);
    out.replace(QStringLiteral("%Y"), QString::number(d.year()));
    out.replace(QStringLiteral("%M"), two(d.month()));
    out.replace(QStringLiteral("%D"), two(d.day()));
    out.replace(QStringLiteral("%h"), two(t.hour()));
    out.replace(QStringLiteral("%m"), two(t.minute()));
    out.replace(QStringLiteral("%s"), two(t.second()));
    return out;
}

bool MConfig::doPathReady(const QString &path)
{
    // Nothing is made or emptied for a recording that must not go there.
    if (const QString why = RecordPath::refusal(path); !why.isEmpty())
        throw VlError(QStringLiteral("cannot record to %1: %2").arg(RecordPath::shown(path), why));
    QString normal = path;
    normal.replace(u'\\', u'/');
    const qsizetype slash = normal.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    const QString dir = normal.left(slash);
    if (!QFileInfo(dir.isEmpty() ? QStringLiteral("/") : dir).isDir() && !_doPathReady(dir))
        return false;
    EUtil::cleanFile(normal);
    return true;
}

bool MConfig::_doPathReady(const QString &dir)
{
    // Find the nearest existing ancestor; without one nothing is created.
    QString ancestor = dir;
    for (;;) {
        const qsizetype slash = ancestor.lastIndexOf(u'/');
        if (slash < 0)
            return false;
        ancestor = ancestor.left(slash);
        if (QFileInfo(ancestor.isEmpty() ? QStringLiteral("/") : ancestor).isDir())
            break;
    }
    EUtil::pathCreate(dir);
    return true;
}

QString MConfig::getFileJsLog(const QString &portName) const
{
    return fileJsLog ? readyFile(*fileJsLog, portName) : QString();
}

QString MConfig::readyFile(const QString &pattern, const QString &portName)
{
    const QString path = STRConvert(pattern, portName);
    doPathReady(path);
    return path;
}
