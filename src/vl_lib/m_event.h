#pragma once

#include "vl_lib/my_bus_event.h"
#include "vl_lib/single_instance.h"

#include <QObject>

#include <functional>

// The application's event bus. eventBusSend only queues: listeners get each event once,
// in send order, from the event loop after the sender's work has returned. An event goes
// to the listeners registered when it was sent, not to those added before its delivery. A
// listener is tied to a context object and gets nothing once that object is destroyed.
class MEvent : public QObject, public SingleInstance<MEvent> {
    Q_OBJECT
public:
    MEvent() = default;

    void eventBusSend(MEventType type, const QVariant &data = {});

    // Subscribes fn for as long as context lives; disconnect the returned connection to
    // cancel earlier. An exception thrown by fn is logged and does not reach the others.
    QMetaObject::Connection listen(QObject *context,
                                   std::function<void(const MyBusEvent &)> fn);

signals:
    void busEvent(const MyBusEvent &event);

private:
    // Events sent so far, and the number of the one being delivered.
    quint64 m_sent = 0;
    quint64 m_delivering = 0;
};
