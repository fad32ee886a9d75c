#pragma once

#include "vl_lib/ui/m_color.h"

#include <QMargins>
#include <QWidget>

// Named options of ItemCard: set the ones that differ on a default object.
struct ItemCardOptions {
    QColor borderColor = QColor::fromRgba(MColor::kCardBorder);
    QColor color = Qt::transparent;
    int elevation = 3; // shadow depth
    int height = -1;   // box height; -1 = as the layout gives
    QMargins padding;  // round the child
    int radius = 0;
    int width = -1; // box width; -1 = as the layout gives
};

// A raised surface in `background` with a shadow, holding a box filled with `color` and
// framed in `borderColor`, with the child inside the padding.
class ItemCard : public QWidget {
    Q_OBJECT
public:
    explicit ItemCard(QWidget *child, const ItemCardOptions &options = {},
                      QWidget *parent = nullptr);

    // Space round the box for the shadow.
    static constexpr int kMargin = 4;

    QWidget *child() const { return m_child; }
    // Replaces the child (the old one is deleted).
    void setChild(QWidget *child);
    const ItemCardOptions &options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
    ItemCardOptions m_options;
};
