#include "ui/items/item_line_pill.h"

#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QFont pillFont()
{
    return MStyles::textStylePrimary(MColor::fontMain(), 11, 700).font();
}

} // namespace

ItemLinePill::ItemLinePill(const QString &text, const QColor &litColor, bool pressable,
                           QWidget *parent)
    : QWidget(parent), m_text(text), m_litColor(litColor),
      m_idleColor(QColor::fromRgba(MColor::kGrey)), m_pressable(pressable)
{
    setFixedSize(sizeHint());
    setCursor(m_pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize ItemLinePill::sizeHint() const
{
    return {QFontMetrics(pillFont()).horizontalAdvance(m_text) + 12, kHeight};
}

void ItemLinePill::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

void ItemLinePill::setIdleColor(const QColor &color)
{
    m_idleColor = color;
    update();
}

void ItemLinePill::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    setCursor(m_pressable && active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QColor ItemLinePill::fill() const
{
    return m_lit ? m_litColor : QColor(Qt::transparent);
}

void ItemLinePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_active)
        painter.setOpacity(0.45);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(m_lit ? m_litColor : m_idleColor, 1));
    painter.setBrush(fill());
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(pillFont());
    painter.setPen(m_lit ? QColor(Qt::white) : m_idleColor);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

void ItemLinePill::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_pressable && m_active && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit tapped();
}
