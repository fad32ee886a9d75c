#pragma once

#include <QPointF>
#include <QWidget>

// Where a secondary (right) click was released.
struct TapDetails {
    QPointF localPosition;  // in the region's coordinates
    QPointF globalPosition; // on the screen
};

struct ItemMouseRegionOptions {
    Qt::CursorShape cursor = Qt::PointingHandCursor;
    bool tap = true;           // takes primary clicks and reports them as tapped()
    bool secondaryTap = false; // takes right clicks and reports them as secondaryTapped()
};

// A click, hover and right-click area round a child. It takes clicks on its whole area;
// controls inside that handle their own clicks keep them. Clicks of a kind it does not
// take pass on to the widgets below. A receiver of tapped() or secondaryTapped() may
// delete the region.
class ItemMouseRegion : public QWidget {
    Q_OBJECT
public:
    explicit ItemMouseRegion(QWidget *child, const ItemMouseRegionOptions &options = {},
                             QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    void setTapEnabled(bool on) { m_options.tap = on; }
    bool tapEnabled() const { return m_options.tap; }
    void setOptions(const ItemMouseRegionOptions &options);

signals:
    // A primary click released over the region.
    void tapped();
    // True on every pointer movement over the region, false when the pointer leaves.
    void hovered(bool inside);
    // A secondary click released over the region.
    void secondaryTapped(const TapDetails &details);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool wants(Qt::MouseButton button) const;

    QWidget *m_child = nullptr;
    ItemMouseRegionOptions m_options;
    Qt::MouseButton m_pressed = Qt::NoButton;
};
