#pragma once

#include "vl_lib/plot/plot_series.h"
#include "vl_lib/plot/plot_value.h"
#include "vl_lib/plot/plot_window.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

// The series of one plot. Values arrive in rows (the numbers of one text line or of one
// script result), each row numbered 1, 2, ... and stamped with its arrival time; a series
// is made for each new name until there are maxSeries, and later names are ignored. Each
// series keeps at most its capacity of samples, dropping the oldest, so the memory of a
// plot is bounded whatever runs through it.
class PlotSeriesModel {
public:
    static constexpr int maxSeries = 16;
    // Samples kept per series: a minute at 1,000 rows a second (24 bytes each).
    static constexpr qsizetype defaultCapacity = 60000;

    explicit PlotSeriesModel(qsizetype capacity = defaultCapacity);

    // Adds one row arriving at t (seconds since the epoch, never earlier than the row
    // before). A name that comes twice in a row counts once, with its first value. False
    // when nothing of the row was kept (then it takes no row number).
    bool addRow(const QList<PlotValue> &values, double t);
    void clear();

    qsizetype capacity() const { return m_capacity; }
    int seriesCount() const { return int(m_series.size()); }
    const PlotSeries &series(int index) const { return m_series[size_t(index)]; }
    // -1 for a name without a series.
    int indexOf(const QString &name) const;
    // Rows added since the start or the last clear; the newest row's number.
    qint64 rowCount() const { return m_rows; }
    // Arrival time of the newest row (0 before the first).
    double lastTime() const { return m_lastTime; }
    // Values dropped because maxSeries series existed already.
    qint64 ignoredValues() const { return m_ignored; }

    // The samples of a series inside the window, as indexes [first, end).
    std::pair<qsizetype, qsizetype> range(int index, const PlotWindow &window) const;
    // A copy holding only the samples inside the window, for a picture that stays as it is
    // while rows go on arriving.
    PlotSeriesModel snapshot(const PlotWindow &window) const;
    // The window's samples of the chosen series as CSV: a header "sample,time,<names>",
    // then one line per row that has a value of any of them, with the row number, its
    // local arrival time (yyyy-MM-dd HH:mm:ss.zzz) and the values (empty where a series has
    // none in that row).
    QString toCsv(const PlotWindow &window, const QList<int> &series) const;

private:
    qsizetype m_capacity;
    std::vector<PlotSeries> m_series;
    qint64 m_rows = 0;
    double m_lastTime = 0;
    qint64 m_ignored = 0;
};
