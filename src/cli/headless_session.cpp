/*
 * Connects a chosen set of port entries from the shared port list without a window and reports
 * each change of their state as a stamped console line. start runs select to turn the --port
 * values, or every entry with auto-reply on when none are given, into m_entries, then connects
 * each one. If a port fails and keepGoing is off, start disconnects the others again. While the
 * session runs, list-update events on the bus call look, which compares each port's live state
 * with the remembered connected flag. stop can run more than once but acts only the first time,
 * because it sets m_stopped, which also silences look.
 */
#include "cli/headless_session.h"

#include "cli/cli_output.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/m_event.h"

HeadlessSession::HeadlessSession(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

HeadlessSession::~HeadlessSession()
{
    // Ports still open are closed when the session is destroyed. If stop already ran, the
    // m_stopped guard makes this call print nothing.
    stop();
}

QString HeadlessSession::nameOf(const Com &com)
{
    // A port named P with id 7 prints as "P (id 7)".
    return QStringLiteral("%1 (id %2)").arg(com.com(), com.options.id);
}

bool HeadlessSession::select(QString *error)
{
    const QList<std::shared_ptr<Com>> &coms = ComManager::instance().coms;
    QList<std::shared_ptr<Com>> chosen;
    // The entries with auto-reply on are used only when no --port was given; the loop below then
    // has nothing to iterate.
    if (m_options.ports.isEmpty()) {
        for (const auto &com : coms) {
            if (com->options.autoReplyEnable)
                chosen.append(com);
        }
    }
    for (const QString &wanted : std::as_const(m_options.ports)) {
        QList<std::shared_ptr<Com>> byId;
        QList<std::shared_ptr<Com>> byName;
        for (const auto &com : coms) {
            // An id match beats a name match. For wanted "A", an entry with id "A" is chosen even
            // if another entry has the port name "A". An entry whose id and name both equal "A"
            // counts once, as an id match.
            if (com->options.id == wanted)
                byId.append(com);
            else if (com->com() == wanted)
                byName.append(com);
        }
        const QList<std::shared_ptr<Com>> &found = byId.isEmpty() ? byName : byId;
        if (found.isEmpty()) {
            *error = tr("--port %1: 没有这个 id 或端口名的端口条目").arg(wanted);
            return false;
        }
        // Several entries that share one port name cannot be told apart, so the error lists their
        // ids for the user to pick from.
        if (found.size() > 1) {
            QStringList ids;
            for (const auto &com : found)
                ids.append(com->options.id);
            *error =
                tr("--port %1: 有 %2 个端口条目用这个名字, 请用 id 指定: %3")
                    .arg(wanted, QString::number(found.size()), ids.join(QStringLiteral(", ")));
            return false;
        }
        // Giving the same entry twice, for example by id and by name, keeps one copy in first-seen
        // order.
        if (!chosen.contains(found.first()))
            chosen.append(found.first());
    }
    if (chosen.isEmpty()) {
        *error = tr("没有开启自动回复的端口条目; 用 --port 指定要连接的端口条目");
        return false;
    }
    // m_entries is filled only after every --port has been resolved, so a refused selection leaves
    // it empty and no port is touched.
    for (const auto &com : std::as_const(chosen))
        m_entries.append(Entry{com, false});
    return true;
}

int HeadlessSession::start()
{
    QString error;
    if (!select(&error)) {
        CliOutput::err(error);
        return kUsage;
    }
    bool failed = false;
    for (Entry &entry : m_entries)
        failed = !connectEntry(entry) || failed;
    if (failed && !m_options.keepGoing) {
        CliOutput::err(tr("有端口打不开, 结束 (用 --keep-going 可让其余端口继续运行)"));
        // stop closes the ports that did open and sets m_stopped, and the bus listener is never
        // installed on this path.
        stop();
        return kPortFailed;
    }
    // Losses and reconnections show on the bus as changes of the list.
    MEvent::instance().listen(this, [this](const MyBusEvent &event) {
        if (event.type == MEventType::update_right || event.type == MEventType::update_list)
            look();
    });
    // With keepGoing, failed ports are left out of the count: three chosen entries with one
    // failure print 2.
    qsizetype connected = 0;
    for (const Entry &entry : std::as_const(m_entries))
        connected += entry.connected ? 1 : 0;
    CliOutput::out(CliOutput::stamped(
        tr("运行中: %1 个端口已连接; 收到 SIGINT (Ctrl+C) 或 SIGTERM 时结束").arg(connected)));
    // The result is 0 even when keepGoing let some ports fail.
    return 0;
}

bool HeadlessSession::connectEntry(Entry &entry)
{
    Com &com = *entry.com;
    const ComDriver::ConnectResult result = com.doConnect();
    // The flag records the starting state that look later compares against, so the first look
    // reports only real changes.
    entry.connected = result.ok;
    if (!result.ok) {
        CliOutput::err(
            CliOutput::stamped(tr("连接失败 %1: %2").arg(nameOf(com), result.reason)));
        return false;
    }
    // The list name is shown only when auto-reply is enabled and a list is attached; otherwise the
    // line says auto-reply is off.
    const QString reply = com.options.autoReplyEnable && com.autoReplyList
                              ? tr("自动回复“%1”").arg(*com.options.autoReplyName)
                              : tr("自动回复关");
    CliOutput::out(CliOutput::stamped(tr("已连接 %1, %2").arg(nameOf(com), reply)));
    return true;
}

void HeadlessSession::look()
{
    if (m_stopped)
        return;
    for (Entry &entry : m_entries) {
        const bool now = entry.com->isConnected();
        // Only transitions are printed, so repeated events with an unchanged state stay silent.
        if (now == entry.connected)
            continue;
        entry.connected = now;
        CliOutput::out(CliOutput::stamped(
            (now ? tr("已重新连接 %1") : tr("端口丢失 %1")).arg(nameOf(*entry.com))));
    }
}

void HeadlessSession::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    for (Entry &entry : m_entries) {
        // The live isConnected check also closes a port that reconnected before look could record
        // it.
        if (!entry.connected && !entry.com->isConnected())
            continue;
        entry.com->doDisconnect();
        entry.connected = false;
        CliOutput::out(CliOutput::stamped(tr("已断开 %1").arg(nameOf(*entry.com))));
    }
}
