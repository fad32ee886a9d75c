#include "vl_lib/ui/item_mouse_region.h"

#include "vl_lib/error_capture.h"

#include <QMouseEvent>
#include <QVBoxLayout>

ItemMouseRegion::ItemMouseRegion(QWidget *child, std::function<void()> onTap,
                                 const ItemMouseRegionOptions &options, QWidget *parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap))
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
    return (button == Qt::LeftButton && m_onTap) ||
           (button == Qt::RightButton && m_options.onSecondaryTap);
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
    // Copies: the callback may rebuild the screen and delete this region.
    const TapDetails details{event->position(), event->globalPosition()};
    if (pressed == Qt::LeftButton)
        ErrorCapture::run([tap = m_onTap] { tap(); });
    else
        ErrorCapture::run([tap = m_options.onSecondaryTap, details] { tap(details); });
}

void ItemMouseRegion::mouseMoveEvent(QMouseEvent *event)
{
    reportEnter(true);
    QWidget::mouseMoveEvent(event);
}

void ItemMouseRegion::enterEvent(QEnterEvent *event)
{
    reportEnter(true);
    QWidget::enterEvent(event);
}

void ItemMouseRegion::leaveEvent(QEvent *event)
{
    reportEnter(false);
    QWidget::leaveEvent(event);
}

void ItemMouseRegion::reportEnter(bool inside)
{
    if (m_options.onEnter)
        ErrorCapture::run([enter = m_options.onEnter, inside] { enter(inside); });
}
