#pragma once

#include "vl_lib/text/text_style.h"

#include <QStringView>

// ECMA-48 Select Graphic Rendition ("CSI ... m"): what its parameters do to a style.
class Sgr {
public:
    Sgr() = delete;

    // Applies the parameter text (digits separated by ";", sub-parameters by ":"; an empty
    // parameter is 0): 0 reset; 1 bold, 2 dim, 22 neither; 3/23 italic; 4/24 underline (4:0
    // none, 21 double, counted as underline); 7/27 inverse; 30-37, 90-97 and 39 foreground;
    // 40-47, 100-107 and 49 background; 38/48 with 5;n (256 colours) or 2;r;g;b (24 bit),
    // also in their colon forms. Anything else (blink, conceal, fonts, unknown codes) is
    // ignored; a malformed colour ends the parameters.
    static void apply(TextStyle &style, QStringView params);
};
