#pragma once

#include "vl_lib/plot/plot_series.h"

#include <QList>
#include <QPointF>

// Reduces a series to what a picture of a given width can show: where more samples fall in
// one pixel column than two, the column keeps its first, lowest, highest and last sample
// (in the order they came), so peaks and the line's path stay; otherwise every sample stays.
// Points are in data units: x is the arrival time or the row number.
class PlotDecimator {
public:
    PlotDecimator() = delete;

    enum class X { time, seq };

    struct Result {
        QList<QPointF> points;
        double low = 0;
        double high = 0;
    };

    // The samples [first, end) for an x range [x0, x1] drawn width pixels wide.
    static Result reduce(const PlotSeries &series, qsizetype first, qsizetype end, X x,
                         double x0, double x1, int width);
};
