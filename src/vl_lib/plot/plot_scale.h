#pragma once

#include <QList>

#include <utility>

// Round tick marks for a plot's axes.
class PlotScale {
public:
    PlotScale() = delete;

    // A step of 1, 2 or 5 times a power of ten that cuts [low, high] into at most about
    // count parts (count at least 1).
    static double step(double low, double high, int count);
    // A step for a time axis in seconds: tenths of a second up to hours, in the steps a
    // clock is read in (1, 2, 5, 10, 15, 30 seconds, 1, 2, 5, 10, 15, 30 minutes, ...).
    static double timeStep(double span, int count);
    // The multiples of step inside [low, high], counted from origin (which shifts them, as
    // a time zone shifts the hours of a clock).
    static QList<double> ticks(double low, double high, double step, double origin = 0);
    // low and high widened a little for a y axis, never to an empty range.
    static std::pair<double, double> padded(double low, double high);
};
