#include "vl_lib/ui/item_mouse_region.h"

#include <QMouseEvent>
#include <QVBoxLayout>

ItemMouseRegion::ItemMouseRegion(QWidget *child, const ItemMouseRegionOptions &options,
                                 QWidget *parent)
    : QWidget(parent), m_child(child)
{
    setMouseTracking(true);
    // Paint nothing of its own, but still receive clicks on transparent parts.
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    setOptions(options);
}

void ItemMouseRegion::setOptions(const ItemMouseRegionOptions &options)
{
    m_options = options;
    setCursor(m_options.cursor);
}

bool ItemMouseRegion::wants(Qt::MouseButton button) const
{
    return (button == Qt::LeftButton && m_options.tap) ||
           (button == Qt::RightButton && m_options.secondaryTap);
}

void ItemMouseRegion::mousePressEvent(QMouseEvent *event)
{
    if (!wants(event->button())) {
        event->ignore();
        return;
    }
    m_pressed = event->button();
    event->accept();
}

void ItemMouseRegion::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton pressed = m_pressed;
    m_pressed = Qt::NoButton;
    if (pressed != event->button() || !wants(pressed)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!rect().contains(event->position().toPoint()))
        return;
    // Last: a receiver may rebuild the screen and delete this region.
    if (pressed == Qt::LeftButton)
        emit tapped();
    else
        emit secondaryTapped(TapDetails{event->position(), event->globalPosition()});
}

void ItemMouseRegion::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered(true);
    QWidget::mouseMoveEvent(event);
}

void ItemMouseRegion::enterEvent(QEnterEvent *event)
{
    emit hovered(true);
    QWidget::enterEvent(event);
}

void ItemMouseRegion::leaveEvent(QEvent *event)
{
    emit hovered(false);
    QWidget::leaveEvent(event);
}
