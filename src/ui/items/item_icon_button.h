#pragma once

#include "vl_lib/ui/m_icons.h"

#include <QWidget>

class ItemMouseRegion;

// A small round icon button with a hover highlight and an optional tooltip. The icon
// arrives tinted by the caller (main while an option is on, grey while off); the button
// keeps no state of the screen. An active button reports a click as tapped(); an
// inactive one is inert: basic cursor, no highlight, and its clicks end there (they never
// reach the card or panel it sits on).
class ItemIconBtn : public QWidget {
    Q_OBJECT
public:
    ItemIconBtn(const MIcon &icon, int width, int height, const QString &toolTipMsg = {},
                QWidget *parent = nullptr);

    // An option's icon: main colour while on, grey while off.
    static MIcon toggleIcon(const QString &name, bool on, int size = 22);

    // For a rebuild.
    void setIcon(const MIcon &icon);
    void setActive(bool active);
    void setToolTipMsg(const QString &toolTipMsg);

    const MIcon &icon() const { return m_icon; }
    bool hovered() const { return m_hovered; }
    bool isActive() const { return m_active; }
    QString toolTipMsg() const { return m_toolTipMsg; }
    // The framed content, which carries the tooltip.
    QWidget *content() const { return m_content; }
    ItemMouseRegion *region() const { return m_region; }

    // Frame of the highlighted content.
    static constexpr QRgb kFrameColor = 0xFFC4C6C9;

signals:
    // A click on an active button; a receiver may delete the button.
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void onEnter(bool inside);
    void applyRegion();

    MIcon m_icon;
    bool m_active = true;
    QString m_toolTipMsg;
    bool m_hovered = false;
    QWidget *m_content = nullptr;
    ItemMouseRegion *m_region = nullptr;

    friend class IconBtnContent;
};
