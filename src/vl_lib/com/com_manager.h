#pragma once

#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/com_services.h"
#include "vl_lib/single_instance.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <unordered_map>

#include <memory>

// The port list: every port entry in the order the user made them, stored in
// mdata/comList.jsn, and the 50 ms activity timer that counts the entries' "T" and "R"
// marks down. Entries are shared so that a terminal tab may outlive an entry's removal.
// The entries it reads get the services it was made with.
class ComManager : public QObject, public SingleInstance<ComManager> {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    explicit ComManager(ComServices services = {});

    QList<std::shared_ptr<Com>> coms;

    // What the entries need from outside: hand them to every entry made for this list.
    const ComServices &services() const { return m_services; }

    // Appends the entries of comList.jsn. A missing file only leaves a console line; an
    // unreadable one is set aside and logged, and the entries read before the faulty
    // element stay.
    void doLoad();
    // Hands the whole list to the data-file saver, which replaces the file atomically off
    // this thread and logs a failure ("MDATA").
    void doSave() const;
    // doSave() inside the error capture, for the views and the entries' own changes.
    void doSaveLogged() const;
    // Appends the entry unless one with its id is already listed.
    void addCom(const std::shared_ptr<Com> &com);
    // Removes the first entry with that id.
    void delCom(const Com &com);
    // The first system port name that no entry uses; "" when there is none.
    QString findNotUsedCom(const QStringList &ports) const;
    // The entries shown as terminal tabs, in list order.
    QList<std::shared_ptr<Com>> getShowComs() const;

    // Hands every entry's settings and auto-reply list to its port's work (Com::syncSettings).
    void syncSettings() const;

    // Starts the activity timer; it is never stopped.
    void startTimer();
    // One tick of the activity timer; public so tests can drive it step by step.
    void tick();

private:
    // The counts of an entry at the last tick.
    struct Counted {
        qint64 recv = 0;
        qint64 send = 0;
    };

    // Keeps the file in step with what an entry changes by itself.
    void watchEntry(const std::shared_ptr<Com> &com);
    void forgetRemoved();

    ComServices m_services;
    QTimer m_timer;
    std::unordered_map<const Com *, Counted> m_counted;
};
