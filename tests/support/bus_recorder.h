#pragma once

#include "vl_lib/my_bus_event.h"

#include <QList>
#include <QObject>

// Collects every event delivered on the application's bus while it lives.
class BusRecorder : public QObject {
    Q_OBJECT
public:
    BusRecorder();

    const QList<MyBusEvent> &events() const { return m_events; }
    qsizetype count(MEventType type) const;
    void clear() { m_events.clear(); }

    // Waits until every event sent on the bus so far has reached its listeners; false
    // when that does not come within the time.
    static bool waitForDelivery(int timeoutMs = 3000);

private:
    QList<MyBusEvent> m_events;
};
