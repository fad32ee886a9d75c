#pragma once

#include <QtGlobal>

// How a stretch of received text is drawn: foreground and background colour (the view's
// default, one of the 256 indexed colours, or a 24-bit colour), bold, dim, italic, underline
// and inverse as ANSI SGR sequences set them, and two marks of the program's own: an invalid
// byte shown as its hex value, and a control character shown as a symbol.
struct TextStyle {
    enum Attr : quint16 {
        Bold = 0x01,
        Dim = 0x02,
        Italic = 0x04,
        Underline = 0x08,
        Inverse = 0x10,
        Invalid = 0x20,
        Control = 0x40,
    };
    // A colour is 0 (the default), kIndexed | index (0 to 255) or kRgb | 0xRRGGBB.
    static constexpr quint32 kIndexed = 0x01000000;
    static constexpr quint32 kRgb = 0x02000000;

    quint32 fg = 0;
    quint32 bg = 0;
    quint16 attrs = 0;

    bool isPlain() const { return fg == 0 && bg == 0 && attrs == 0; }
    bool has(Attr attr) const { return (attrs & attr) != 0; }
    void set(Attr attr, bool on) { attrs = on ? quint16(attrs | attr) : quint16(attrs & ~attr); }
    bool operator==(const TextStyle &) const = default;

    static quint32 indexed(int index) { return kIndexed | quint32(index & 0xff); }
    static quint32 rgb(int r, int g, int b)
    {
        return kRgb | quint32((r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff));
    }
    // The colour to draw as 0xAARRGGBB: fallback for the default.
    static quint32 resolve(quint32 colour, quint32 fallback);
    // The 256-colour palette (0xAARRGGBB): 16 named colours chosen to read on the view's
    // white background, the 6 x 6 x 6 cube and 24 greys as xterm defines them.
    static quint32 paletteColor(int index);
};

// A style over the characters [start, end) of a text.
struct StyleSpan {
    qint64 start = 0;
    qint64 end = 0;
    TextStyle style;

    bool operator==(const StyleSpan &) const = default;
};
