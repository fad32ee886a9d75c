#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

// Where a secondary (right) click was released.
struct TapDetails {
    QPointF localPosition;  // in the region's coordinates
    QPointF globalPosition; // on the screen
};

struct ItemMouseRegionOptions {
    Qt::CursorShape cursor = Qt::PointingHandCursor;
    std::function<void(bool)> onEnter;                      // true on each move, false on leave
    std::function<void(const TapDetails &)> onSecondaryTap; // on release of a right click
};

// A click, hover and right-click area round a child. It takes clicks on its whole area;
// controls inside that handle their own clicks keep them. Without a tap callback a
// primary click passes on to the widgets below.
class ItemMouseRegion : public QWidget {
    Q_OBJECT
public:
    ItemMouseRegion(QWidget *child, std::function<void()> onTap,
                    const ItemMouseRegionOptions &options = {}, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    bool hasTap() const { return bool(m_onTap); }
    void setOptions(const ItemMouseRegionOptions &options);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool wants(Qt::MouseButton button) const;
    void reportEnter(bool inside);

    QWidget *m_child = nullptr;
    std::function<void()> m_onTap;
    ItemMouseRegionOptions m_options;
    Qt::MouseButton m_pressed = Qt::NoButton;
};
