#include "vl_lib/text/text_style.h"

namespace {

// Black, red, green, yellow, blue, magenta, cyan, white and their bright forms, darkened
// where the usual terminal colours would vanish on white (yellow, white, bright green).
constexpr quint32 kNamed[16] = {
    0xFF000000, 0xFFC91B00, 0xFF00A600, 0xFFA68A00, 0xFF0225C7, 0xFFB500B5, 0xFF00A0A8, 0xFF9E9E9E,
    0xFF686868, 0xFFF0463C, 0xFF33B833, 0xFFC9A800, 0xFF3F6BFF, 0xFFE040E0, 0xFF14C2CC, 0xFFC8C8C8,
};

quint32 cubeLevel(int step)
{
    return step == 0 ? 0 : quint32(55 + step * 40);
}

quint32 argb(quint32 r, quint32 g, quint32 b)
{
    return 0xFF000000 | r << 16 | g << 8 | b;
}

} // namespace

quint32 TextStyle::paletteColor(int index)
{
    index &= 0xff;
    if (index < 16)
        return kNamed[index];
    if (index < 232) {
        const int i = index - 16;
        return argb(cubeLevel(i / 36), cubeLevel(i / 6 % 6), cubeLevel(i % 6));
    }
    const auto grey = quint32(8 + (index - 232) * 10);
    return argb(grey, grey, grey);
}

quint32 TextStyle::resolve(quint32 colour, quint32 fallback)
{
    if (colour & kRgb)
        return 0xFF000000 | (colour & 0xFFFFFF);
    if (colour & kIndexed)
        return paletteColor(int(colour & 0xff));
    return fallback;
}
