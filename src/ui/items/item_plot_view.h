#pragma once

#include "vl_lib/plot/plot_window.h"

#include <QPointF>
#include <QSet>
#include <QWidget>

#include <optional>

class PlotSeriesModel;

// Draws the series of a plot model as lines over a time or row-number axis, for the
// model's window, with the y axis fitted to what is shown. Dense series are reduced to
// the lowest and highest sample of each pixel column, so drawing costs about the same
// whatever the window holds.
//
// Above the lines a legend names each series with its colour and newest value; a click on
// an entry hides or shows the series. While the pointer is over the lines, a marker at
// its x shows each shown series' value there.
class ItemPlotView : public QWidget {
    Q_OBJECT
public:
    enum class XAxis { time, sample };

    struct HoverValue {
        QString name;
        double x = 0;
        double value = 0;
    };

    explicit ItemPlotView(QWidget *parent = nullptr);

    // The model drawn; it must outlive the view or be replaced first. Null draws nothing.
    void setModel(const PlotSeriesModel *model);
    const PlotSeriesModel *model() const { return m_model; }
    void setWindow(const PlotWindow &window);
    const PlotWindow &window() const { return m_window; }
    void setXAxis(XAxis axis);
    XAxis xAxis() const { return m_xAxis; }

    // Series hidden through the legend, by name (they stay hidden when they come back).
    bool isSeriesHidden(const QString &name) const { return m_hidden.contains(name); }
    void setSeriesHidden(const QString &name, bool hidden);
    // The model's series that are drawn, as indexes.
    QList<int> shownSeries() const;

    // The legend entry under a point, or -1; its box.
    int legendEntryAt(const QPoint &pos) const;
    QRect legendEntryRect(int index) const;
    // The area of the lines.
    QRectF plotArea() const;
    // The value of each shown series nearest to the pixel column x of the lines' area.
    QList<HoverValue> valuesAt(qreal x) const;
    // Where the pointer rests over the lines (none when it is elsewhere).
    std::optional<QPointF> hoverPos() const { return m_hover; }

    // Pictures painted so far (for tests and the bench).
    int paintCount() const { return m_paintCount; }

    static QColor seriesColor(int index);

signals:
    // A legend click hid or showed a series.
    void seriesToggled(const QString &name, bool hidden);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Scale {
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    };

    QList<QRect> legendLayout() const;
    int legendHeight() const;
    QRectF areaFor(int leftLabels) const;
    // The x range drawn for the window (y is fitted while drawing).
    std::pair<double, double> xRange() const;
    double xOf(int series, qsizetype index) const;
    QString xLabel(double x, double step) const;
    QString valueText(double value) const;

    void drawLegend(QPainter &painter) const;
    void drawAxes(QPainter &painter, const QRectF &area, const Scale &scale) const;
    void drawHover(QPainter &painter, const QRectF &area, const Scale &scale) const;

    const PlotSeriesModel *m_model = nullptr;
    PlotWindow m_window;
    XAxis m_xAxis = XAxis::time;
    QSet<QString> m_hidden;
    std::optional<QPointF> m_hover;
    // The area and scale of the last picture, for the pointer.
    QRectF m_area;
    Scale m_scale;
    int m_paintCount = 0;
};
