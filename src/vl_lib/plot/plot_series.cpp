#include "vl_lib/plot/plot_series.h"

#include <algorithm>

PlotSeries::PlotSeries(const QString &name, qsizetype capacity)
    : m_name(name), m_capacity(std::max<qsizetype>(1, capacity))
{
}

void PlotSeries::append(const PlotSample &sample)
{
    if (size() < m_capacity) {
        // Grow in steps, never past the capacity, so a full ring holds no spare room.
        if (m_samples.size() == m_samples.capacity())
            m_samples.reserve(size_t(std::min(m_capacity, std::max<qsizetype>(256, size() * 2))));
        m_samples.push_back(sample);
        return;
    }
    m_samples[size_t(m_head)] = sample;
    m_head = (m_head + 1) % m_capacity;
    ++m_dropped;
}

void PlotSeries::clear()
{
    m_samples = {};
    m_head = 0;
    m_dropped = 0;
}

const PlotSample &PlotSeries::at(qsizetype index) const
{
    return m_samples[size_t((m_head + index) % size())];
}

template <typename Less> qsizetype PlotSeries::partition(Less less) const
{
    qsizetype low = 0;
    qsizetype high = size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (less(at(mid)))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

qsizetype PlotSeries::firstAtOrAfter(double t) const
{
    return partition([t](const PlotSample &s) { return s.t < t; });
}

qsizetype PlotSeries::firstFromSeq(qint64 seq) const
{
    return partition([seq](const PlotSample &s) { return s.seq < seq; });
}
