#pragma once

#include "vl_lib/com/com.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

// The port list: every port entry in the order the user made them, stored in
// mdata/comList.jsn, and the 50 ms activity timer that counts the entries' "T" and "R"
// marks down. Entries are shared so that a terminal tab may outlive an entry's removal.
class ComManager : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 50;

    static ComManager &instance();
    ComManager() = default;

    QList<std::shared_ptr<Com>> coms;

    // Appends the entries of comList.jsn. A missing file only leaves a console line; an
    // unreadable one is set aside and logged, and the entries read before the faulty
    // element stay.
    void doLoad();
    // Writes the whole list. Throws VlError on failure.
    void doSave() const;
    // Appends the entry unless one with its id is already listed.
    void addCom(const std::shared_ptr<Com> &com);
    // Removes the first entry with that id.
    void delCom(const Com &com);
    // The first system port name that no entry uses; "" when there is none.
    QString findNotUsedCom(const QStringList &ports) const;
    // The entries shown as terminal tabs, in list order.
    QList<std::shared_ptr<Com>> getShowComs() const;

    // Starts the activity timer; it is never stopped.
    void startTimer();
    // One tick of the activity timer; public so tests can drive it step by step.
    void tick();

private:
    QTimer m_timer;
};
