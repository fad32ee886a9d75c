#include "vl_lib/plot/plot_collector.h"

#include "vl_lib/plot/plot_line_parser.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <cmath>

void PlotCollector::setChangedHandler(std::function<void()> changed)
{
    std::lock_guard lock(m_mutex);
    m_changed = std::move(changed);
}

void PlotCollector::setCollecting(bool on)
{
    std::lock_guard lock(m_mutex);
    if (!on) {
        m_rows.clear();
        // The splitter belongs to the feeding thread: it forgets its line at the next feed.
        m_splitterStale = true;
    }
    m_collecting = on;
}

void PlotCollector::addBytes(QByteArrayView bytes, std::span<const Arrival> arrivals)
{
    if (!isCollecting() || bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (std::exchange(m_splitterStale, false))
            m_splitter.clear();
    }
    std::size_t run = 0;
    const double last = arrivals.empty() ? now() : arrivals.back().t;
    m_splitter.feed(bytes, [&](QByteArrayView line, qsizetype end) {
        QList<PlotValue> values = PlotLineParser::parse(line);
        if (values.isEmpty())
            return;
        // The line is whole once its end arrived.
        while (run < arrivals.size() && arrivals[run].end <= end)
            ++run;
        const double t = run < arrivals.size() ? arrivals[run].t : last;
        push(PlotRow{t, std::move(values)});
    });
}

void PlotCollector::addScriptValues(const QByteArray &json, double t)
{
    if (!isCollecting())
        return;
    const auto plot = nlohmann::ordered_json::parse(json.cbegin(), json.cend(), nullptr, false);
    if (!plot.is_object())
        return;
    QList<PlotValue> values;
    for (const auto &[name, value] : plot.items()) {
        if (value.is_number() && std::isfinite(value.get<double>()))
            values.append(PlotValue{QString::fromStdString(name), value.get<double>()});
    }
    if (!values.isEmpty())
        push(PlotRow{t, std::move(values)});
}

void PlotCollector::push(PlotRow row)
{
    std::function<void()> changed;
    {
        std::lock_guard lock(m_mutex);
        if (m_rows.size() >= kMaxRows) {
            m_rows.removeFirst();
            ++m_dropped;
        }
        m_rows.append(std::move(row));
        if (!m_announced.exchange(true))
            changed = m_changed;
    }
    if (changed)
        changed();
}

QList<PlotRow> PlotCollector::take()
{
    std::lock_guard lock(m_mutex);
    m_announced = false;
    return std::exchange(m_rows, {});
}

qint64 PlotCollector::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

double PlotCollector::now()
{
    // Wall-clock time at the first call, then a clock that never jumps.
    static const double epoch = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    static const QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return epoch + double(elapsed.nsecsElapsed()) / 1e9;
}
