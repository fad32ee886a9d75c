#include "ui/items/item_plot_view.h"

#include "vl_lib/plot/plot_decimator.h"
#include "vl_lib/plot/plot_scale.h"
#include "vl_lib/plot/plot_series_model.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr QRgb kPalette[] = {
    0xFF3C9CFF, 0xFFF56C6C, 0xFF5AC725, 0xFFF9AE3D, 0xFF9B59B6, 0xFF1ABC9C, 0xFFE67E22, 0xFF34495E,
    0xFFE91E63, 0xFF795548, 0xFF00BCD4, 0xFF8BC34A, 0xFF3F51B5, 0xFFFF5722, 0xFF607D8B, 0xFFB8C22A,
};
constexpr int kSwatch = 10;
constexpr int kMargin = 8;

// About one y mark per 28 pixels, at least four.
int yTickCount(double height)
{
    return std::max(4, int(height / 28));
}

QFont labelFont()
{
    return MStyles::textStyleSecondary(MColor::fontNormal(), 11).font();
}

// The widest value text the legend leaves room for.
const QString &widestValue()
{
    static const QString text = QStringLiteral("-8.88888e+88");
    return text;
}

} // namespace

ItemPlotView::ItemPlotView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plotView"));
    setMouseTracking(true);
    setMinimumSize(240, 140);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor ItemPlotView::seriesColor(int index)
{
    return QColor::fromRgba(kPalette[index % std::size(kPalette)]);
}

void ItemPlotView::setModel(const PlotSeriesModel *model)
{
    m_model = model;
    update();
}

void ItemPlotView::setWindow(const PlotWindow &window)
{
    m_window = window;
    update();
}

void ItemPlotView::setXAxis(XAxis axis)
{
    m_xAxis = axis;
    update();
}

void ItemPlotView::setSeriesHidden(const QString &name, bool hidden)
{
    if (hidden)
        m_hidden.insert(name);
    else
        m_hidden.remove(name);
    update();
}

QList<int> ItemPlotView::shownSeries() const
{
    QList<int> shown;
    for (int i = 0; m_model && i < m_model->seriesCount(); ++i) {
        if (!m_hidden.contains(m_model->series(i).name()))
            shown.append(i);
    }
    return shown;
}

// Legend.

QList<QRect> ItemPlotView::legendLayout() const
{
    QList<QRect> boxes;
    if (!m_model)
        return boxes;
    const QFontMetrics metrics(labelFont());
    const int height = metrics.height() + 4;
    const int valueWidth = metrics.horizontalAdvance(widestValue());
    int x = kMargin;
    int y = 4;
    for (int i = 0; i < m_model->seriesCount(); ++i) {
        const int w = kSwatch + 4 + metrics.horizontalAdvance(m_model->series(i).name()) + 6 +
                      valueWidth + 10;
        if (x > kMargin && x + w > width() - kMargin) {
            x = kMargin;
            y += height + 2;
        }
        boxes.append(QRect(x, y, w, height));
        x += w + 4;
    }
    return boxes;
}

int ItemPlotView::legendHeight() const
{
    const QList<QRect> boxes = legendLayout();
    return boxes.isEmpty() ? QFontMetrics(labelFont()).height() + 8 : boxes.last().bottom() + 4;
}

int ItemPlotView::legendEntryAt(const QPoint &pos) const
{
    const QList<QRect> boxes = legendLayout();
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i).contains(pos))
            return i;
    }
    return -1;
}

QRect ItemPlotView::legendEntryRect(int index) const
{
    return legendLayout().value(index);
}

void ItemPlotView::drawLegend(QPainter &painter) const
{
    const QList<QRect> boxes = legendLayout();
    const QFontMetrics metrics(labelFont());
    for (int i = 0; i < boxes.size(); ++i) {
        const PlotSeries &series = m_model->series(i);
        const bool hidden = m_hidden.contains(series.name());
        const QRect box = boxes.at(i);
        const QColor colour = seriesColor(i);
        const QRect swatch(box.left() + 2, box.center().y() - kSwatch / 2, kSwatch, kSwatch);
        painter.setPen(colour);
        painter.setBrush(hidden ? Qt::NoBrush : QBrush(colour));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(hidden ? QColor::fromRgba(MColor::kGrey) : MColor::fontMain());
        const int textX = swatch.right() + 5;
        painter.drawText(QRect(textX, box.top(), box.right() - textX, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         series.name() + QStringLiteral("  ") +
                             (series.isEmpty() ? QString() : valueText(series.last().v)));
    }
}

// Scales.

std::pair<double, double> ItemPlotView::xRange() const
{
    const bool byTime = m_xAxis == XAxis::time;
    double x1 = byTime ? m_model->lastTime() : double(m_model->rowCount());
    double x0 = x1;
    const bool windowOfSameKind = (m_window.kind == PlotWindow::Kind::seconds) == byTime;
    if (windowOfSameKind) {
        x0 = byTime ? x1 - m_window.span : x1 - m_window.span + 1;
    } else {
        for (const int i : shownSeries()) {
            const auto [first, end] = m_model->range(i, m_window);
            if (first < end)
                x0 = std::min(x0, xOf(i, first));
        }
    }
    if (!(x1 > x0))
        x0 = x1 - 1;
    return {x0, x1};
}

double ItemPlotView::xOf(int series, qsizetype index) const
{
    const PlotSample &s = m_model->series(series).at(index);
    return m_xAxis == XAxis::time ? s.t : double(s.seq);
}

QString ItemPlotView::valueText(double value) const
{
    return QString::number(value, 'g', 6);
}

QString ItemPlotView::xLabel(double x, double step) const
{
    if (m_xAxis == XAxis::sample)
        return QString::number(qint64(std::llround(x)));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(std::llround(x * 1000));
    if (step >= 1)
        return at.toString(QStringLiteral("HH:mm:ss"));
    return at.toString(QStringLiteral("HH:mm:ss.")) + QString::number(at.time().msec() / 100);
}

QRectF ItemPlotView::areaFor(int leftLabels) const
{
    const int bottom = QFontMetrics(labelFont()).height() + 8;
    return QRectF(QPointF(leftLabels + kMargin + 6, legendHeight() + 6),
                  QPointF(width() - 14, height() - bottom));
}

QRectF ItemPlotView::plotArea() const
{
    return m_area;
}

void ItemPlotView::drawAxes(QPainter &painter, const QRectF &area, const Scale &scale) const
{
    const QFontMetrics metrics(labelFont());
    const QColor grid = QColor::fromRgba(0xFFEBEEF5);
    painter.setPen(grid);
    const auto toX = [&](double x) {
        return area.left() + (x - scale.x0) / (scale.x1 - scale.x0) * area.width();
    };
    const auto toY = [&](double y) {
        return area.bottom() - (y - scale.y0) / (scale.y1 - scale.y0) * area.height();
    };

    const double yStep = PlotScale::step(scale.y0, scale.y1, yTickCount(area.height()));
    for (const double y : PlotScale::ticks(scale.y0, scale.y1, yStep)) {
        const double py = std::round(toY(y)) + 0.5;
        painter.setPen(grid);
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        painter.setPen(MColor::fontNormal());
        painter.drawText(QRectF(0, py - metrics.height(), area.left() - 6, 2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         valueText(std::abs(y) < yStep * 1e-9 ? 0 : y));
    }

    const int xCount = std::max(2, int(area.width() / 110));
    double xStep = 0;
    double origin = 0;
    if (m_xAxis == XAxis::time) {
        xStep = PlotScale::timeStep(scale.x1 - scale.x0, xCount);
        // Marks at whole local hours, minutes and seconds.
        origin = -double(QDateTime::currentDateTime().offsetFromUtc());
    } else {
        xStep = std::max(1.0, PlotScale::step(scale.x0, scale.x1, xCount));
    }
    for (const double x : PlotScale::ticks(scale.x0, scale.x1, xStep, origin)) {
        const double px = std::round(toX(x)) + 0.5;
        painter.setPen(grid);
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        painter.setPen(MColor::fontNormal());
        const QString label = xLabel(x, xStep);
        const qreal w = metrics.horizontalAdvance(label);
        // Labels at the ends stay inside the picture.
        const qreal left = std::clamp(px - w / 2 - 2, 0.0, std::max(0.0, width() - w - 4));
        painter.drawText(QRectF(left, area.bottom() + 3, w + 4, metrics.height()), Qt::AlignCenter,
                         label);
    }
    painter.setPen(MColor::bordMain());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Painting.

void ItemPlotView::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(labelFont());
    if (!m_model || m_model->seriesCount() == 0) {
        m_area = QRectF();
        painter.setPen(QColor::fromRgba(MColor::kGrey));
        painter.drawText(rect(), Qt::AlignCenter,
                         tr("等待数据：收到的每行文本中的数字，或脚本返回的 plot"));
        return;
    }
    drawLegend(painter);

    // Reduce every shown series to the picture's width, then fit y to what is left.
    const auto [x0, x1] = xRange();
    const int roughWidth = std::max(1, width() - 80);
    const auto axis = m_xAxis == XAxis::time ? PlotDecimator::X::time : PlotDecimator::X::seq;
    QList<std::pair<int, PlotDecimator::Result>> lines;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const int i : shownSeries()) {
        const auto [first, end] = m_model->range(i, m_window);
        PlotDecimator::Result r =
            PlotDecimator::reduce(m_model->series(i), first, end, axis, x0, x1, roughWidth);
        low = std::min(low, r.low);
        high = std::max(high, r.high);
        lines.append({i, std::move(r)});
    }
    if (!(high >= low))
        low = high = 0;
    const auto [y0, y1] = PlotScale::padded(low, high);
    const Scale scale{x0, x1, y0, y1};

    // Room for the widest y label.
    const QFontMetrics metrics(labelFont());
    int labelWidth = 0;
    const double roughHeight = height() - legendHeight() - metrics.height() - 14;
    const double yStep = PlotScale::step(y0, y1, yTickCount(roughHeight));
    for (const double y : PlotScale::ticks(y0, y1, yStep))
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(valueText(y)));
    const QRectF area = areaFor(std::max(labelWidth, metrics.horizontalAdvance(valueText(y1))));
    m_area = area;
    m_scale = scale;
    if (area.width() < 10 || area.height() < 10)
        return;
    drawAxes(painter, area, scale);

    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    const double sx = area.width() / (x1 - x0);
    const double sy = area.height() / (y1 - y0);
    QList<QPointF> pixels;
    for (const auto &[index, r] : std::as_const(lines)) {
        pixels.resize(r.points.size());
        for (qsizetype k = 0; k < r.points.size(); ++k)
            pixels[k] = QPointF(area.left() + (r.points[k].x() - x0) * sx,
                                area.bottom() - (r.points[k].y() - y0) * sy);
        // A one-pixel cosmetic pen: wider pens go through the general stroker, which costs
        // tens of times more for the zigzag of reduced columns.
        QPen pen(seriesColor(index), 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        if (pixels.size() == 1) {
            painter.setBrush(seriesColor(index));
            painter.drawEllipse(pixels.first(), 2.5, 2.5);
        } else {
            painter.drawPolyline(pixels.constData(), int(pixels.size()));
        }
    }
    painter.restore();
    drawHover(painter, area, scale);
}

QList<ItemPlotView::HoverValue> ItemPlotView::valuesAt(qreal px) const
{
    QList<HoverValue> values;
    if (!m_model || m_area.width() <= 0)
        return values;
    const double x = m_scale.x0 + (px - m_area.left()) / m_area.width() * (m_scale.x1 - m_scale.x0);
    for (const int i : shownSeries()) {
        const PlotSeries &series = m_model->series(i);
        const auto [first, end] = m_model->range(i, m_window);
        // Only where the series has samples: a few pixels beyond its ends at most.
        const double reach = 8 * (m_scale.x1 - m_scale.x0) / m_area.width();
        if (first >= end || x < xOf(i, first) - reach || x > xOf(i, end - 1) + reach)
            continue;
        qsizetype k = m_xAxis == XAxis::time ? series.firstAtOrAfter(x)
                                             : series.firstFromSeq(qint64(std::ceil(x)));
        k = std::clamp(k, first, end - 1);
        // The nearer of the samples on either side.
        if (k > first && std::abs(xOf(i, k - 1) - x) <= std::abs(xOf(i, k) - x))
            --k;
        values.append(HoverValue{series.name(), xOf(i, k), series.at(k).v});
    }
    return values;
}

void ItemPlotView::drawHover(QPainter &painter, const QRectF &area, const Scale &scale) const
{
    if (!m_hover || !area.contains(*m_hover))
        return;
    const QList<HoverValue> values = valuesAt(m_hover->x());
    if (values.isEmpty())
        return;
    painter.setPen(QPen(MColor::info(), 1, Qt::DashLine));
    painter.drawLine(QPointF(m_hover->x(), area.top()), QPointF(m_hover->x(), area.bottom()));

    const QFontMetrics metrics(labelFont());
    const QString head = m_xAxis == XAxis::time
                             ? QDateTime::fromMSecsSinceEpoch(std::llround(values.first().x * 1000))
                                   .toString(QStringLiteral("HH:mm:ss.zzz"))
                             : tr("第 %1 行").arg(qint64(std::llround(values.first().x)));
    QStringList lines{head};
    int textWidth = metrics.horizontalAdvance(head);
    const QList<int> shown = shownSeries();
    for (int k = 0; k < values.size(); ++k) {
        const HoverValue &v = values.at(k);
        // A marker on the line at the sample's own place.
        const QPointF at(area.left() + (v.x - scale.x0) / (scale.x1 - scale.x0) * area.width(),
                         area.bottom() -
                             (v.value - scale.y0) / (scale.y1 - scale.y0) * area.height());
        painter.setPen(Qt::white);
        painter.setBrush(seriesColor(shown.at(k)));
        painter.drawEllipse(at, 3.5, 3.5);
        lines.append(v.name + QStringLiteral(": ") + valueText(v.value));
        textWidth = std::max(textWidth, kSwatch + 4 + metrics.horizontalAdvance(lines.last()));
    }
    const int rowHeight = metrics.height() + 2;
    QRectF box(0, 0, textWidth + 14, rowHeight * lines.size() + 8);
    box.moveTopLeft(QPointF(m_hover->x() + 12, area.top() + 6));
    if (box.right() > area.right())
        box.moveRight(m_hover->x() - 12);
    painter.setPen(MColor::info());
    painter.setBrush(MColor::infoLight());
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(MColor::fontMain());
    painter.drawText(QPointF(box.left() + 7, box.top() + 4 + metrics.ascent()), head);
    for (int k = 0; k < values.size(); ++k) {
        const qreal y = box.top() + 4 + rowHeight * (k + 1);
        painter.fillRect(QRectF(box.left() + 7, y + (rowHeight - kSwatch) / 2.0, kSwatch, kSwatch),
                         seriesColor(shown.at(k)));
        painter.setPen(MColor::fontMain());
        painter.drawText(QPointF(box.left() + 7 + kSwatch + 4, y + metrics.ascent()),
                         lines.at(k + 1));
    }
}

// Pointer.

void ItemPlotView::mouseMoveEvent(QMouseEvent *event)
{
    m_hover = event->position();
    setCursor(legendEntryAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
    update();
}

void ItemPlotView::leaveEvent(QEvent *)
{
    m_hover.reset();
    update();
}

void ItemPlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    const int entry = legendEntryAt(event->position().toPoint());
    if (entry < 0)
        return;
    const QString name = m_model->series(entry).name();
    const bool hidden = !m_hidden.contains(name);
    setSeriesHidden(name, hidden);
    emit seriesToggled(name, hidden);
}
