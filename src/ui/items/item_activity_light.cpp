/*
 * Draws a fixed square badge as a filled circle with its letter centred on it. setLit repaints
 * only when the state really changes, and paintEvent fills with color(), so what the badge shows
 * always matches isLit().
 */
#include "ui/items/item_activity_light.h"

#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QPainter>

ItemActivityLight::ItemActivityLight(const QString &letter, const QString &toolTipMsg,
                                     QWidget *parent)
    : QWidget(parent), m_letter(letter)
{
    setFixedSize(kSize, kSize);
    setToolTip(toolTipMsg);
}

void ItemActivityLight::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

QColor ItemActivityLight::color() const
{
    return QColor::fromRgba(m_lit ? MColor::kGreen : MColor::kGrey);
}

void ItemActivityLight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    // The half-pixel inset keeps the antialiased rim of the circle inside the widget's rectangle.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::white);
    painter.setFont(MStyles::textStylePrimary(Qt::white, 11, 700).font());
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}
