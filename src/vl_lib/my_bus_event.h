#pragma once

#include "vl_lib/m_event_type.h"

#include <QMetaType>
#include <QVariant>

// One event on the bus: its kind and an optional payload (absent, a text, an
// integer or a map, depending on the kind).
struct MyBusEvent {
    MEventType type = MEventType::update_all;
    QVariant data;
};
Q_DECLARE_METATYPE(MyBusEvent)
