#include "vl_lib/m_event.h"

#include "vl_lib/error_capture.h"

void MEvent::eventBusSend(MEventType type, const QVariant &data)
{
    MyBusEvent event{type, data};
    // A queued call keeps delivery after the sender's work and in send order.
    QMetaObject::invokeMethod(
        this, [this, event] { emit busEvent(event); }, Qt::QueuedConnection);
}

QMetaObject::Connection MEvent::listen(QObject *context,
                                       std::function<void(const MyBusEvent &)> fn)
{
    return connect(this, &MEvent::busEvent, context,
                   [fn = std::move(fn)](const MyBusEvent &event) {
                       ErrorCapture::run([&] { fn(event); });
                   });
}
