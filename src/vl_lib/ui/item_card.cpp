#include "vl_lib/ui/item_card.h"

#include <QPainter>
#include <QVBoxLayout>

ItemCard::ItemCard(QWidget *child, const ItemCardOptions &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    auto *layout = new QVBoxLayout(this);
    const QMargins frame(kMargin + 1, kMargin + 1, kMargin + 1, kMargin + 1);
    layout->setContentsMargins(frame + m_options.padding);
    layout->setSpacing(0);
    if (m_options.width >= 0)
        setFixedWidth(m_options.width + 2 * kMargin);
    if (m_options.height >= 0)
        setFixedHeight(m_options.height + 2 * kMargin);
    setChild(child);
}

void ItemCard::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (m_child)
        layout()->addWidget(m_child);
}

void ItemCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const qreal radius = m_options.radius;
    painter.setPen(Qt::NoPen);
    // A soft shadow: a few widening, fading outlines, shifted down by the depth.
    const int depth = qMax(0, m_options.elevation);
    for (int i = depth; i > 0; --i) {
        painter.setBrush(QColor(0, 0, 0, 10 + 4 * (depth - i)));
        const qreal spread = qMin<qreal>(i, kMargin) * 0.6;
        painter.drawRoundedRect(box.adjusted(-spread, -spread * 0.4, spread, spread)
                                    .translated(0, qMin(depth, kMargin) * 0.4),
                                radius + spread, radius + spread);
    }
    painter.setBrush(MColor::background());
    painter.drawRoundedRect(box, radius, radius);
    painter.setBrush(m_options.color);
    painter.setPen(QPen(m_options.borderColor, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
