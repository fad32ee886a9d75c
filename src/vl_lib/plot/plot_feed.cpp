#include "vl_lib/plot/plot_feed.h"

#include <algorithm>

PlotFeed::PlotFeed(qsizetype capacity, QObject *parent) : QObject(parent), m_model(capacity) {}

void PlotFeed::setCollecting(bool on)
{
    m_collecting = on;
    m_direct.setCollecting(on);
}

double PlotFeed::now()
{
    return std::max(m_clock ? m_clock() : PlotCollector::now(), m_model.lastTime());
}

void PlotFeed::addRows(const QList<PlotRow> &rows)
{
    if (!m_collecting)
        return;
    bool added = false;
    for (const PlotRow &row : rows)
        added = m_model.addRow(row.values, std::max(row.t, m_model.lastTime())) || added;
    if (added)
        emit changed();
}

void PlotFeed::addBytes(QByteArrayView bytes)
{
    if (!m_collecting || bytes.isEmpty())
        return;
    // The lines of one delivery arrived together.
    const PlotCollector::Arrival all{bytes.size(), now()};
    m_direct.addBytes(bytes, {&all, 1});
    addRows(m_direct.take());
}

void PlotFeed::addScriptValues(const QByteArray &json)
{
    if (!m_collecting)
        return;
    m_direct.addScriptValues(json, now());
    addRows(m_direct.take());
}

void PlotFeed::clear()
{
    m_model.clear();
    m_direct.setCollecting(false);
    m_direct.setCollecting(m_collecting);
    emit changed();
}

void PlotFeed::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
}
