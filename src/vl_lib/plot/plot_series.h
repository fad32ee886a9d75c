#pragma once

#include <QString>

#include <algorithm>
#include <vector>

// One sample of a series: the number of the row it came with (1, 2, ... over the plot's
// life), its arrival time in seconds since the epoch, and its value.
struct PlotSample {
    qint64 seq = 0;
    double t = 0;
    double v = 0;
};

// The samples of one named series, oldest first, in a ring of fixed capacity: once full,
// each new sample replaces the oldest. Samples arrive in order of seq and t, so both can
// be searched.
class PlotSeries {
public:
    PlotSeries(const QString &name, qsizetype capacity);

    const QString &name() const { return m_name; }
    qsizetype capacity() const { return m_capacity; }
    qsizetype size() const { return qsizetype(m_samples.size()); }
    bool isEmpty() const { return m_samples.empty(); }
    // Samples dropped to make room.
    qint64 dropped() const { return m_dropped; }

    void append(const PlotSample &sample);
    void clear();

    // Index 0 is the oldest sample kept.
    const PlotSample &at(qsizetype index) const;
    const PlotSample &last() const { return at(size() - 1); }
    // Calls visit(sample) for the samples [first, end), oldest first.
    template <typename Visit> void forEach(qsizetype first, qsizetype end, Visit visit) const
    {
        const qsizetype n = size();
        for (qsizetype k = first, i = (m_head + first) % std::max<qsizetype>(n, 1); k < end; ++k) {
            visit(m_samples[size_t(i)]);
            if (++i == n)
                i = 0;
        }
    }
    // The first index whose sample is at or after t (or seq); size() when there is none.
    qsizetype firstAtOrAfter(double t) const;
    qsizetype firstFromSeq(qint64 seq) const;

private:
    template <typename Less> qsizetype partition(Less less) const;

    QString m_name;
    qsizetype m_capacity;
    std::vector<PlotSample> m_samples;
    // Where the oldest sample sits once the ring is full.
    qsizetype m_head = 0;
    qint64 m_dropped = 0;
};
