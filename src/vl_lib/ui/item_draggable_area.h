#pragma once

#include <QPointer>
#include <QWidget>

// Makes a frameless window movable by its title area. Clicks reach the controls inside;
// a drag that starts on the area itself moves the window through the window system; a
// double click toggles maximised / restored and reports the new state.
class ItemDraggableArea : public QWidget {
    Q_OBJECT
public:
    explicit ItemDraggableArea(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

    // The double-click action: asks the window whether it is maximised, restores or
    // maximises it and reports the new state.
    void toggleMaximized();

signals:
    void maximizedChanged(bool maximized);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QWidget *m_child = nullptr;
    bool m_pressed = false;
    bool m_manualMove = false; // the window system cannot move it: follow the pointer
    QPointF m_pressGlobal;
    QPoint m_windowAtPress;
};
