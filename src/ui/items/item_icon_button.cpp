#include "ui/items/item_icon_button.h"

#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/m_color.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// Draws the icon centred in its frame, highlighted while hovered.
class IconBtnContent : public QWidget {
public:
    explicit IconBtnContent(const ItemIconBtn *owner) : m_owner(owner)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Corners rounded by the width: a square box becomes a circle.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = qMin(box.width(), box.height()) / 2;
        if (m_owner->hovered() && m_owner->isActive()) {
            QColor fill = MColor::main();
            fill.setAlpha(40);
            painter.setPen(QPen(QColor::fromRgba(ItemIconBtn::kFrameColor), 1));
            painter.setBrush(fill);
            painter.drawRoundedRect(box, radius, radius);
        }
        const MIcon &icon = m_owner->icon();
        if (icon.name.isEmpty())
            return;
        const QPixmap picture = MIcons::pixmap(icon, devicePixelRatioF());
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                           picture);
    }

private:
    const ItemIconBtn *m_owner;
};

ItemIconBtn::ItemIconBtn(const MIcon &icon, int width, int height, const QString &toolTipMsg,
                         QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    setFixedSize(width, height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new IconBtnContent(this);
    m_region = new ItemMouseRegion(m_content, {}, this);
    connect(m_region, &ItemMouseRegion::tapped, this, &ItemIconBtn::tapped);
    connect(m_region, &ItemMouseRegion::hovered, this, &ItemIconBtn::onEnter);
    layout->addWidget(m_region);
    applyRegion();
    setToolTipMsg(toolTipMsg);
}

MIcon ItemIconBtn::toggleIcon(const QString &name, bool on, int size)
{
    return MIcon{name, on ? MColor::main() : QColor::fromRgba(MColor::kGrey), size};
}

void ItemIconBtn::applyRegion()
{
    const bool active = m_active;
    if (!active)
        m_hovered = false;
    ItemMouseRegionOptions options;
    options.cursor = active ? Qt::PointingHandCursor : Qt::ArrowCursor;
    options.tap = active;
    m_region->setOptions(options);
    m_content->update();
}

// The region passes on the clicks it has no callback for; an inert button takes them here,
// so they do nothing.
void ItemIconBtn::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ItemIconBtn::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ItemIconBtn::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ItemIconBtn::onEnter(bool inside)
{
    if (!m_active || m_hovered == inside)
        return;
    m_hovered = inside;
    m_content->update();
}

void ItemIconBtn::setIcon(const MIcon &icon)
{
    m_icon = icon;
    m_content->update();
}

void ItemIconBtn::setActive(bool active)
{
    m_active = active;
    applyRegion();
}

void ItemIconBtn::setToolTipMsg(const QString &toolTipMsg)
{
    m_toolTipMsg = toolTipMsg;
    // An empty message gives no tooltip at all.
    m_content->setToolTip(toolTipMsg);
}
