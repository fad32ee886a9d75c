#pragma once

#include <QColor>

// Colour kinds of buttons and their shade (always normal).
enum class MColorType { main, error, warn, success, info };
enum class MColorSubType { normal };
enum class MColorTheme { light };
// Card gradient; cards are never graded.
enum class ColorGradientType { na };

// The colour theme. One theme exists (light); every colour is read through its accessor.
class MColor {
public:
    static MColor &instance();

    MColorTheme theme = MColorTheme::light;

    static QColor main() { return QColor::fromRgba(0xFF3C9CFF); }
    static QColor background() { return QColor::fromRgba(0xFFF3F4F6); }
    static QColor fontMain() { return QColor::fromRgba(0xFF303133); }
    static QColor fontNormal() { return QColor::fromRgba(0xFF606266); }
    static QColor bordMain() { return QColor::fromRgba(0xFF9A9998); }
    static QColor bordLight() { return QColor::fromRgba(0xFFE7E6E4); }
    static QColor info() { return QColor::fromRgba(0xFF909399); }
    static QColor infoLight() { return QColor::fromRgba(0xFFF4F4F5); }
    static QColor error() { return QColor::fromRgba(0xFFF56C6C); }
    static QColor success() { return QColor::fromRgba(0xFF5AC725); }

    // The colour of a button kind; an unknown kind gives fontMain.
    static QColor type(MColorType kind, MColorSubType shade = MColorSubType::normal);

    // Fixed colours without an accessor of their own.
    static constexpr QRgb kWarn = 0xFFF9AE3D;
    static constexpr QRgb kCardBorder = 0xFFB4B3B1;    // also a disabled field's frame
    static constexpr QRgb kFieldError = 0xFFF7B2B2;    // frame of a field in error
    static constexpr QRgb kSelectedRow = 0xFFECF5FF;   // chosen row of an open drop-down
    static constexpr QRgb kTabUnselected = 0xFF9ACAFC; // labels of unselected tabs
    static constexpr QRgb kGrey = 0xFF9E9E9E;          // options off, buttons without action
    static constexpr QRgb kGreen = 0xFF4CAF50;         // lit activity lights
    static constexpr QRgb kIconFrame = 0xFFC4C6C9;     // frame of a hovered icon button

private:
    MColor() = default;
};
