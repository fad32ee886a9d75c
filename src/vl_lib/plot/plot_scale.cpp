#include "vl_lib/plot/plot_scale.h"

#include <algorithm>
#include <cmath>

double PlotScale::step(double low, double high, int count)
{
    const double span = std::max(high - low, 1e-300);
    const double raw = span / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10 * power;
}

double PlotScale::timeStep(double span, int count)
{
    static constexpr double steps[] = {0.1,  0.2,  0.5,  1,     2,     5,     10,
                                       15,   30,   60,   120,   300,   600,   900,
                                       1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double raw = span / std::max(count, 1);
    for (const double s : steps) {
        if (s >= raw)
            return s;
    }
    return step(0, span, count);
}

QList<double> PlotScale::ticks(double low, double high, double step, double origin)
{
    QList<double> marks;
    if (!(step > 0) || !(high >= low) || (high - low) / step > 1000)
        return marks;
    for (double k = std::ceil((low - origin) / step);; ++k) {
        const double mark = origin + k * step;
        if (mark > high + step * 1e-9)
            break;
        marks.append(std::abs(mark) < step * 1e-9 ? 0.0 : mark);
    }
    return marks;
}

std::pair<double, double> PlotScale::padded(double low, double high)
{
    if (!(high > low)) {
        const double half = low == 0 ? 1.0 : std::abs(low) * 0.1;
        return {low - half, high + half};
    }
    const double pad = (high - low) * 0.05;
    return {low - pad, high + pad};
}
