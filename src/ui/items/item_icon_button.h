#pragma once

#include "vl_lib/ui/m_icons.h"

#include <QWidget>

#include <functional>

class ItemMouseRegion;

// A small round icon button with a hover highlight and an optional tooltip. The icon
// arrives tinted by the caller (main while an option is on, grey while off); the button
// keeps no state of the screen. Without a tap callback it is inert: basic cursor, no
// highlight, and its clicks end there (they never reach the card or panel it sits on).
class ItemIconBtn : public QWidget {
    Q_OBJECT
public:
    ItemIconBtn(const MIcon &icon, std::function<void()> onTap, int width, int height,
                const QString &toolTipMsg = {}, QWidget *parent = nullptr);

    // An option's icon: main colour while on, grey while off.
    static MIcon toggleIcon(const QString &name, bool on, int size = 22);

    // For a rebuild.
    void setIcon(const MIcon &icon);
    void setOnTap(std::function<void()> onTap);
    void setToolTipMsg(const QString &toolTipMsg);

    const MIcon &icon() const { return m_icon; }
    bool hovered() const { return m_hovered; }
    bool hasTap() const { return bool(m_onTap); }
    QString toolTipMsg() const { return m_toolTipMsg; }
    // The framed content, which carries the tooltip.
    QWidget *content() const { return m_content; }
    ItemMouseRegion *region() const { return m_region; }

    // Frame of the highlighted content.
    static constexpr QRgb kFrameColor = 0xFFC4C6C9;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void onEnter(bool inside);
    void applyRegion();

    MIcon m_icon;
    std::function<void()> m_onTap;
    QString m_toolTipMsg;
    bool m_hovered = false;
    QWidget *m_content = nullptr;
    ItemMouseRegion *m_region = nullptr;

    friend class IconBtnContent;
};
