#include "vl_lib/plot/plot_series_model.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

PlotSeriesModel::PlotSeriesModel(qsizetype capacity) : m_capacity(capacity) {}

int PlotSeriesModel::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_series.size(); ++i) {
        if (m_series[i].name() == name)
            return int(i);
    }
    return -1;
}

bool PlotSeriesModel::addRow(const QList<PlotValue> &values, double t)
{
    const qint64 seq = m_rows + 1;
    bool kept = false;
    for (const PlotValue &value : values) {
        int index = indexOf(value.name);
        if (index < 0) {
            if (seriesCount() >= maxSeries) {
                ++m_ignored;
                continue;
            }
            m_series.emplace_back(value.name, m_capacity);
            index = seriesCount() - 1;
        }
        PlotSeries &series = m_series[size_t(index)];
        if (!series.isEmpty() && series.last().seq == seq)
            continue;
        series.append(PlotSample{seq, t, value.value});
        kept = true;
    }
    if (kept) {
        m_rows = seq;
        m_lastTime = t;
    }
    return kept;
}

void PlotSeriesModel::clear()
{
    m_series.clear();
    m_rows = 0;
    m_lastTime = 0;
    m_ignored = 0;
}

std::pair<qsizetype, qsizetype> PlotSeriesModel::range(int index, const PlotWindow &window) const
{
    const PlotSeries &s = series(index);
    if (window.kind == PlotWindow::Kind::samples)
        return {s.firstFromSeq(m_rows - qint64(window.span) + 1), s.size()};
    return {s.firstAtOrAfter(m_lastTime - window.span), s.size()};
}

PlotSeriesModel PlotSeriesModel::snapshot(const PlotWindow &window) const
{
    PlotSeriesModel copy(m_capacity);
    copy.m_rows = m_rows;
    copy.m_lastTime = m_lastTime;
    copy.m_ignored = m_ignored;
    for (int i = 0; i < seriesCount(); ++i) {
        const auto [first, end] = range(i, window);
        PlotSeries part(series(i).name(), end - first);
        for (qsizetype k = first; k < end; ++k)
            part.append(series(i).at(k));
        copy.m_series.push_back(std::move(part));
    }
    return copy;
}

QString PlotSeriesModel::toCsv(const PlotWindow &window, const QList<int> &chosen) const
{
    QString csv = QStringLiteral("sample,time");
    // Per chosen series: the next sample to write and the end of its window.
    std::vector<std::pair<qsizetype, qsizetype>> cursor;
    for (const int index : chosen) {
        csv += u',' + csvField(series(index).name());
        cursor.push_back(range(index, window));
    }
    csv += u'\n';
    for (;;) {
        // The lowest row number among the series' next samples.
        qint64 seq = std::numeric_limits<qint64>::max();
        double t = 0;
        for (size_t c = 0; c < cursor.size(); ++c) {
            if (cursor[c].first < cursor[c].second) {
                const PlotSample &s = series(chosen[qsizetype(c)]).at(cursor[c].first);
                if (s.seq < seq) {
                    seq = s.seq;
                    t = s.t;
                }
            }
        }
        if (seq == std::numeric_limits<qint64>::max())
            break;
        csv += QString::number(seq) + u',' +
               QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000.0))
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        for (size_t c = 0; c < cursor.size(); ++c) {
            csv += u',';
            auto &[next, end] = cursor[c];
            if (next < end && series(chosen[qsizetype(c)]).at(next).seq == seq)
                csv += number(series(chosen[qsizetype(c)]).at(next++).v);
        }
        csv += u'\n';
    }
    return csv;
}
