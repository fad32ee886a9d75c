#include "vl_lib/com/driver/line_settings.h"

QString LineSettings::summary() const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baudrate)
        .arg(databits)
        .arg(stopbits)
        .arg(parityShort());
}

QString LineSettings::parityShort() const
{
    if (parity == QLatin1String("Even"))
        return QStringLiteral("E");
    if (parity == QLatin1String("Odd"))
        return QStringLiteral("O");
    return QStringLiteral("N");
}
