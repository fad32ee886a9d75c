#include "vl_lib/ui/item_draggable_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

ItemDraggableArea::ItemDraggableArea(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void ItemDraggableArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_manualMove = false;
    m_pressGlobal = event->globalPosition();
    m_windowAtPress = window()->pos();
    event->accept();
}

void ItemDraggableArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->globalPosition() - m_pressGlobal;
    if (m_manualMove) {
        window()->move(m_windowAtPress + moved.toPoint());
        return;
    }
    if (moved.manhattanLength() < QApplication::startDragDistance())
        return;
    // Started on move rather than on press, so that a double click still arrives.
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        m_pressed = false; // the window system has the pointer now
    else
        m_manualMove = true;
}

void ItemDraggableArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_manualMove = false;
    event->accept();
}

void ItemDraggableArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    toggleMaximized();
}

void ItemDraggableArea::toggleMaximized()
{
    QWidget *win = window();
    const bool maximized = win->isMaximized();
    if (maximized)
        win->showNormal();
    else
        win->showMaximized();
    emit maximizedChanged(!maximized);
}
