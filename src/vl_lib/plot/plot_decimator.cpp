#include "vl_lib/plot/plot_decimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Column {
    qint64 index = std::numeric_limits<qint64>::min();
    QPointF first, low, high;
    int count = 0;
};

void flush(const Column &c, QList<QPointF> &out)
{
    if (c.count == 0)
        return;
    if (c.count == 1) {
        out.append(c.first);
        return;
    }
    // Lowest and highest in the order they came: a pixel column needs no more.
    const bool lowFirst = c.low.x() <= c.high.x();
    out.append(lowFirst ? c.low : c.high);
    out.append(lowFirst ? c.high : c.low);
}

} // namespace

PlotDecimator::Result PlotDecimator::reduce(const PlotSeries &series, qsizetype begin,
                                            qsizetype end, X x, double x0, double x1, int width)
{
    Result result;
    result.low = std::numeric_limits<double>::infinity();
    result.high = -std::numeric_limits<double>::infinity();
    const qsizetype n = std::max<qsizetype>(0, end - begin);
    if (n == 0)
        return result;
    const auto xOf = [x](const PlotSample &s) { return x == X::time ? s.t : double(s.seq); };
    width = std::max(width, 1);
    if (n <= 2 * qsizetype(width)) {
        result.points.reserve(n);
        series.forEach(begin, end, [&](const PlotSample &s) {
            result.points.append(QPointF(xOf(s), s.v));
            result.low = std::min(result.low, s.v);
            result.high = std::max(result.high, s.v);
        });
        return result;
    }
    result.points.reserve(2 * qsizetype(width) + 8);
    const double perPixel = x1 > x0 ? double(width) / (x1 - x0) : 1.0;
    Column column;
    series.forEach(begin, end, [&](const PlotSample &s) {
        const QPointF p(xOf(s), s.v);
        const auto index = qint64(std::floor((p.x() - x0) * perPixel));
        if (index != column.index) {
            flush(column, result.points);
            column = Column{index, p, p, p, 0};
        }
        if (p.y() < column.low.y())
            column.low = p;
        if (p.y() > column.high.y())
            column.high = p;
        ++column.count;
        result.low = std::min(result.low, s.v);
        result.high = std::max(result.high, s.v);
    });
    flush(column, result.points);
    // The line starts and ends at the real first and last samples.
    const PlotSample &first = series.at(begin);
    const PlotSample &last = series.at(end - 1);
    if (result.points.first() != QPointF(xOf(first), first.v))
        result.points.prepend(QPointF(xOf(first), first.v));
    if (result.points.last() != QPointF(xOf(last), last.v))
        result.points.append(QPointF(xOf(last), last.v));
    return result;
}
