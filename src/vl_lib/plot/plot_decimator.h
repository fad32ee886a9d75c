#pragma once

#include "vl_lib/plot/plot_series.h"

#include <QList>
#include <QPointF>

// Reduces a series to what a picture of a given width can show: when there are more than two
// samples per pixel column, each column keeps its lowest and highest sample (in the order
// they came), so peaks stay, and the line still starts and ends at the real first and last
// samples; otherwise every sample stays.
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

    // The samples [begin, end) for an x range [x0, x1] drawn width pixels wide.
    static Result reduce(const PlotSeries &series, qsizetype begin, qsizetype end, X x, double x0,
                         double x1, int width);
};
