#pragma once

#include <QString>

// One number for the plot: the series it belongs to and its value.
struct PlotValue {
    QString name;
    double value = 0;

    bool operator==(const PlotValue &other) const = default;
};
