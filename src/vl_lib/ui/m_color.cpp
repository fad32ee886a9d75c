#include "vl_lib/ui/m_color.h"

MColor &MColor::instance()
{
    static MColor *theme = new MColor();
    return *theme;
}

QColor MColor::type(MColorType kind, MColorSubType)
{
    switch (kind) {
    case MColorType::main:
        return main();
    case MColorType::error:
        return error();
    case MColorType::warn:
        return QColor::fromRgba(kWarn);
    case MColorType::success:
        return success();
    case MColorType::info:
        return info();
    }
    return fontMain();
}
