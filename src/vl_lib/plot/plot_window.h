#pragma once

// The part of a plot's history that is shown: the last span seconds, or the last span rows,
// up to the newest row.
struct PlotWindow {
    enum class Kind { seconds, samples };

    Kind kind = Kind::seconds;
    double span = 10;

    bool operator==(const PlotWindow &other) const = default;
};
