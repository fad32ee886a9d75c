#include "support/bus_recorder.h"

#include "vl_lib/m_event.h"

#include <QTest>

#include <memory>

BusRecorder::BusRecorder()
{
    MEvent::instance().listen(this, [this](const MyBusEvent &event) { m_events.append(event); });
}

qsizetype BusRecorder::count(MEventType type) const
{
    return std::count_if(m_events.begin(), m_events.end(),
                         [type](const MyBusEvent &e) { return e.type == type; });
}

bool BusRecorder::waitForDelivery(int timeoutMs)
{
    // The bus delivers each event from a call queued on itself, in send order: once a call
    // queued after them has run, the events sent before have been delivered.
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &MEvent::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *reached; }, timeoutMs);
}
