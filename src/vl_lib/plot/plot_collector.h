#pragma once

#include "vl_lib/plot/plot_line_splitter.h"
#include "vl_lib/plot/plot_value.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <span>

// One row for the plot: the numbers of one text line or of one script result, and when it
// arrived (seconds since the epoch).
struct PlotRow {
    double t = 0;
    QList<PlotValue> values;

    bool operator==(const PlotRow &other) const = default;
};

// Turns what a port receives into plot rows on the port's own thread, and holds them until
// the window takes them. Every received text line with numbers is a row stamped with the
// time its line end arrived, so the lines of one long frame keep their own times; a script
// result's "plot" values are one row.
//
// feeding happens on one thread at a time (the port's); setCollecting and take may come from
// any. Rows wait up to kMaxRows (the plot keeps no more per series); beyond that the oldest
// are dropped and counted. After rows were added, changed runs once until the next take().
class PlotCollector {
public:
    static constexpr qsizetype kMaxRows = 60000;

    // A run of fed bytes: those before `end` (after the previous run's) arrived at t.
    struct Arrival {
        qsizetype end = 0;
        double t = 0;
    };

    void setChangedHandler(std::function<void()> changed);
    // Off forgets a line under way, so that it is not glued to later bytes, and the rows
    // waiting.
    void setCollecting(bool on);
    bool isCollecting() const { return m_collecting.load(std::memory_order_relaxed); }

    // Received bytes in the order they came, with their arrival times (the last run ending at
    // bytes.size()).
    void addBytes(QByteArrayView bytes, std::span<const Arrival> arrivals);
    // A script result's "plot" member as JSON text: an object of names and numbers is one row,
    // its series in the order the script gave them; members that are not finite numbers, and
    // values of any other shape, are left out.
    void addScriptValues(const QByteArray &json, double t);

    // The rows collected since the last take, oldest first.
    QList<PlotRow> take();
    // Rows dropped because the window did not take them in time.
    qint64 dropped() const;

    // Seconds since the epoch now, from a clock that never jumps back.
    static double now();

private:
    void push(PlotRow row);

    std::atomic_bool m_collecting = false;
    // Fed on the port's thread only.
    PlotLineSplitter m_splitter;

    mutable std::mutex m_mutex;
    QList<PlotRow> m_rows;
    qint64 m_dropped = 0;
    bool m_splitterStale = false;
    std::function<void()> m_changed;
    std::atomic_bool m_announced = false;
};
