#include "vl_lib/plot/plot_feed.h"

#include "vl_lib/plot/plot_line_parser.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

PlotFeed::PlotFeed(qsizetype capacity, QObject *parent) : QObject(parent), m_model(capacity)
{
    // Wall-clock time at the start, then a clock that never jumps.
    m_epoch = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    m_elapsed.start();
}

void PlotFeed::setCollecting(bool on)
{
    m_collecting = on;
    if (!on)
        m_splitter.clear();
}

double PlotFeed::now()
{
    const double t = m_clock ? m_clock() : m_epoch + double(m_elapsed.nsecsElapsed()) / 1e9;
    return std::max(t, m_model.lastTime());
}

void PlotFeed::addBytes(QByteArrayView bytes)
{
    if (!m_collecting)
        return;
    bool added = false;
    double t = 0;
    m_splitter.feed(bytes, [&](QByteArrayView line) {
        const QList<PlotValue> values = PlotLineParser::parse(line);
        if (values.isEmpty())
            return;
        // The lines of one delivery arrived together.
        if (!added)
            t = now();
        added = m_model.addRow(values, t) || added;
    });
    if (added)
        emit changed();
}

void PlotFeed::addScriptValues(const QByteArray &json)
{
    if (!m_collecting)
        return;
    const auto plot = nlohmann::ordered_json::parse(json.cbegin(), json.cend(), nullptr, false);
    if (!plot.is_object())
        return;
    QList<PlotValue> values;
    for (const auto &[name, value] : plot.items()) {
        if (value.is_number() && std::isfinite(value.get<double>()))
            values.append(PlotValue{QString::fromStdString(name), value.get<double>()});
    }
    if (m_model.addRow(values, now()))
        emit changed();
}

void PlotFeed::clear()
{
    m_model.clear();
    m_splitter.clear();
    emit changed();
}

void PlotFeed::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
}
