#pragma once

#include "vl_lib/plot/plot_collector.h"
#include "vl_lib/plot/plot_series_model.h"

#include <QObject>

#include <functional>

// The plot's series, fed while collecting is on: rows a port collected on its own thread
// (PlotCollector), or received bytes and script results handed in directly, each line and
// each script result one row stamped with the time it is taken in.
class PlotFeed : public QObject {
    Q_OBJECT
public:
    explicit PlotFeed(qsizetype capacity = PlotSeriesModel::defaultCapacity,
                      QObject *parent = nullptr);

    const PlotSeriesModel &model() const { return m_model; }

    bool isCollecting() const { return m_collecting; }
    // Turning it off forgets a line under way, so it is not glued to later bytes.
    void setCollecting(bool on);

    // Rows with their own times (never earlier than the rows before).
    void addRows(const QList<PlotRow> &rows);
    // Received bytes, in the order they came.
    void addBytes(QByteArrayView bytes);
    // A script result's "plot" value as JSON text: an object of names and numbers is one
    // row, its series in the order the script gave them; members that are not numbers, and
    // values of any other shape, are ignored.
    void addScriptValues(const QByteArray &json);
    void clear();

    // Seconds since the epoch, read for every row handed in directly; tests set their own.
    void setClock(std::function<double()> clock);

signals:
    // Rows were added or the series cleared.
    void changed();

private:
    double now();

    PlotSeriesModel m_model;
    PlotCollector m_direct;
    bool m_collecting = false;
    std::function<double()> m_clock;
};
