/*
 * Shows a one-line value that fills its own background and draws its text cut at the right.
 * setText repaints only on a real change. The ignored width, fixed height and a size hint of seven
 * digits keep layouts from resizing the box as the number grows.
 */
#include "ui/items/item_counter_text.h"

#include <QPainter>

ItemCounterText::ItemCounterText(const MTextStyle &style, const QColor &background, QWidget *parent)
    : QWidget(parent), m_background(background)
{
    style.applyTo(this);
    // Marking the paint as opaque holds because paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ItemCounterText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSize ItemCounterText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("0000000")), fontMetrics().height()};
}

QSize ItemCounterText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth(), fontMetrics().height()};
}

void ItemCounterText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}
