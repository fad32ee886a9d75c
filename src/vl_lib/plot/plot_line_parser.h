#pragma once

#include "vl_lib/plot/plot_value.h"

#include <QByteArrayView>
#include <QList>

// Reads the numbers of one received text line for the plot.
//
// Numbers are decimal, with an optional sign, fraction and exponent ("-3e2", ".5", "+1.25E-3")
// and may carry a unit ("23.5C", "40%"). A word directly before "=" or ":" (spaces allowed
// around it) names the number after it ("t=21.5 h=40", "t:21.5;h:40", "温度: 21"); every other
// number is named by its position among the line's numbers, "1", "2", ... Digits inside a word
// ("ch2", "x1F"), hexadecimal literals ("0x1F") and dotted groups ("1.2.3", "192.168.1.1") are
// not numbers; a sign right after a digit or a letter is not a sign ("2024-03-07" reads 2024, 3,
// 7). Terminal colour sequences (ESC [ ... m) are skipped. A line holding any other control
// character is not text (binary data) and gives nothing, and so does a value that does not fit
// a double. At most maxValues numbers are read.
class PlotLineParser {
public:
    PlotLineParser() = delete;

    static constexpr int maxValues = 16;
    // A longer word before "=" or ":" is no name.
    static constexpr int maxNameLength = 32;

    static QList<PlotValue> parse(QByteArrayView line);
};
