#include "vl_lib/com/com_manager.h"

#include "vl_lib/com/m_config.h"
#include "vl_lib/data_file.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"
#include "vl_lib/vl_error.h"

#include <nlohmann/json.hpp>

ComManager::ComManager(ComServices services) : m_services(std::move(services))
{
    // Changed auto-reply lists reach the ports that answer with them.
    if (MEvent::hasInstance())
        MEvent::instance().listen(this, [this](const MyBusEvent &event) {
            if (event.type == MEventType::update_autoreply)
                syncSettings();
        });
}

void ComManager::syncSettings() const
{
    for (const auto &com : coms)
        com->syncSettings();
}

void ComManager::doLoad()
{
    const QString path = MConfig::instance().dataPath(QStringLiteral("comList.jsn"));
    const auto result = DataFile::load(path, [this](const nlohmann::ordered_json &json) {
        if (json.is_null())
            return;
        if (!json.is_array())
            throw VlError(QStringLiteral("comList.jsn does not hold a list"));
        for (const auto &element : json) {
            if (!element.is_object())
                throw VlError(QStringLiteral("comList.jsn holds an element that is no object"));
            coms.append(Com::fromJson(element, m_services));
            watchEntry(coms.last());
        }
    });
    if (result == DataFile::LoadResult::Missing)
        qCDebug(vlTrace).noquote() << "file not exits!!";
}

void ComManager::doSave() const
{
    // Whatever the views changed reaches the ports' work with the save.
    syncSettings();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &com : coms)
        list.push_back(com->toJson());
    DataFile::saveJson(MConfig::instance().dataPath(QStringLiteral("comList.jsn")), list);
}

void ComManager::doSaveLogged() const
{
    ErrorCapture::run([this] { doSave(); });
}

void ComManager::addCom(const std::shared_ptr<Com> &com)
{
    for (const auto &listed : std::as_const(coms)) {
        if (listed->options.id == com->options.id)
            return;
    }
    coms.append(com);
    watchEntry(com);
}

void ComManager::watchEntry(const std::shared_ptr<Com> &com)
{
    // A device that came back under another name: the entry keeps the new one.
    connect(com.get(), &Com::portRenamed, this, [this] {
        doSaveLogged();
        MEvent::instance().eventBusSend(MEventType::update_list);
    });
}

void ComManager::delCom(const Com &com)
{
    for (qsizetype i = 0; i < coms.size(); ++i) {
        if (coms[i]->options.id == com.options.id) {
            coms.removeAt(i);
            return;
        }
    }
}

QString ComManager::findNotUsedCom(const QStringList &ports) const
{
    for (const QString &port : ports) {
        const bool used = std::any_of(coms.begin(), coms.end(),
                                      [&](const auto &com) { return com->com() == port; });
        if (!used)
            return port;
    }
    return {};
}

QList<std::shared_ptr<Com>> ComManager::getShowComs() const
{
    qCDebug(vlTrace).noquote() << "getShowComs";
    QList<std::shared_ptr<Com>> shown;
    for (const auto &com : coms) {
        if (com->comState.shown) {
            qCDebug(vlTrace).noquote() << com->com() + QStringLiteral(" is true!");
            shown.append(com);
        }
    }
    return shown;
}

void ComManager::startTimer()
{
    if (m_timer.isActive())
        return;
    connect(&m_timer, &QTimer::timeout, this, [this] { ErrorCapture::run([this] { tick(); }); });
    m_timer.start(kTickMs);
}

void ComManager::tick()
{
    auto &bus = MEvent::instance();
    bool changed = false;
    // A copy: a listener must not change the list under the loop.
    const auto entries = coms;
    for (const auto &com : entries) {
        // The counts the port's thread added to since the last tick light the marks.
        const qint64 recv = com->comState.recvCount.load(std::memory_order_relaxed);
        const qint64 send = com->comState.sendCount.load(std::memory_order_relaxed);
        Counted &seen = m_counted[com.get()];
        if (recv != seen.recv || send != seen.send) {
            if (recv != seen.recv && com->isConnected())
                com->recvActive = 6;
            if (send != seen.send && com->isConnected())
                com->sendActive = 6;
            seen = {recv, send};
            changed = true;
        }
        if (!com->isConnected()) {
            changed = changed || com->sendActive > 0 || com->recvActive > 0;
            com->sendActive = 0;
            com->recvActive = 0;
            continue;
        }
        for (int *active : {&com->sendActive, &com->recvActive}) {
            if (*active > 0) {
                --*active;
                changed = changed || *active == 0 || *active == 5;
            }
        }
    }
    if (m_counted.size() > std::size_t(entries.size()) * 2)
        forgetRemoved();
    if (changed)
        bus.eventBusSend(MEventType::update_list);
}

void ComManager::forgetRemoved()
{
    std::unordered_map<const Com *, Counted> kept;
    for (const auto &com : std::as_const(coms)) {
        if (const auto found = m_counted.find(com.get()); found != m_counted.end())
            kept.insert(*found);
    }
    m_counted.swap(kept);
}
