#include "vl_lib/m_event.h"

#include "vl_lib/error_capture.h"

#include <utility>

void MEvent::eventBusSend(MEventType type, const QVariant &data)
{
    MyBusEvent event{type, data};
    const quint64 number = ++m_sent;
    // A queued call keeps delivery after the sender's work and in send order.
    QMetaObject::invokeMethod(
        this,
        [this, event, number] {
            const quint64 outer = std::exchange(m_delivering, number);
            emit busEvent(event);
            m_delivering = outer;
        },
        Qt::QueuedConnection);
}

QMetaObject::Connection MEvent::listen(QObject *context,
                                       std::function<void(const MyBusEvent &)> fn)
{
    // Events sent up to now are not this listener's.
    const quint64 since = m_sent;
    return connect(this, &MEvent::busEvent, context,
                   [this, since, fn = std::move(fn)](const MyBusEvent &event) {
                       if (m_delivering > since)
                           ErrorCapture::run([&] { fn(event); });
                   });
}
