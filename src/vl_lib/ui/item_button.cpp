#include "vl_lib/ui/item_button.h"

#include "vl_lib/ui/m_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kIconGap = 6; // between icon and label
constexpr int kPadX = 12;   // label buttons
constexpr int kPadY = 6;
constexpr int kRoundPad = 6; // round icon buttons
constexpr int kMinHeight = 32;
constexpr qreal kRadius = 4;
} // namespace

ItemButton::ItemButton(const QString &label, const ItemButtonOptions &options, QWidget *parent)
    : QAbstractButton(parent), m_options(options)
{
    setText(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ItemButton *ItemButton::text(const QString &label, QWidget *parent)
{
    return new ItemButton(label, {}, parent);
}

ItemButton *ItemButton::outline(const QString &label, MColorType type, QWidget *parent)
{
    ItemButtonOptions options;
    options.outline = true;
    options.type = type;
    return new ItemButton(label, options, parent);
}

ItemButton *ItemButton::elevation(const QString &label, QWidget *parent)
{
    ItemButtonOptions options;
    options.elevation = true;
    return new ItemButton(label, options, parent);
}

ItemButton *ItemButton::roundIcon(const MIcon &icon, QWidget *parent)
{
    ItemButtonOptions options;
    options.icon = icon;
    options.roundIcon = true;
    return new ItemButton(QString(), options, parent);
}

ItemButton::Kind ItemButton::kind() const
{
    if (m_options.roundIcon)
        return Kind::roundIcon;
    if (m_options.elevation)
        return Kind::elevation;
    if (m_options.outline)
        return Kind::outline;
    return Kind::text;
}

QColor ItemButton::iconColor() const
{
    if (m_options.elevation)
        return Qt::white;
    // A caller's tint (the title bar draws its icons in fontMain) wins over the kind.
    return m_options.icon.color.isValid() ? m_options.icon.color : color();
}

void ItemButton::setIcon(const MIcon &icon)
{
    m_options.icon = icon;
    updateGeometry();
    update();
}

QFont ItemButton::labelFont() const
{
    return MStyles::textStylePrimary(color(), m_options.textSize).font();
}

QSize ItemButton::contentSize() const
{
    const bool hasIcon = !m_options.icon.name.isEmpty();
    const int iconSize = hasIcon ? m_options.icon.size : 0;
    if (label().isEmpty())
        return QSize(iconSize, iconSize);
    const QFontMetrics metrics(labelFont());
    const int width = metrics.horizontalAdvance(label()) + (hasIcon ? iconSize + kIconGap : 0);
    return QSize(width, qMax(metrics.height(), iconSize));
}

QSize ItemButton::sizeHint() const
{
    const QSize content = contentSize();
    if (content.isEmpty())
        return QSize(0, 0);
    if (kind() == Kind::roundIcon) {
        const int side = qMax(content.width(), content.height()) + 2 * kRoundPad;
        return QSize(side, side);
    }
    return QSize(content.width() + 2 * kPadX, qMax(kMinHeight, content.height() + 2 * kPadY));
}

void ItemButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ItemButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ItemButton::paintEvent(QPaintEvent *)
{
    const QSize content = contentSize();
    if (content.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor kindColor = color();
    const Kind k = kind();
    const bool raised = m_options.elevation;
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = k == Kind::roundIcon ? box.height() / 2 : kRadius;
    if (raised)
        box.adjust(0, 0, 0, -1.5); // room for the shadow below

    if (raised) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(box.translated(0, 1.5), radius, radius);
        painter.setBrush(kindColor);
        painter.drawRoundedRect(box, radius, radius);
    } else if (m_options.outline) {
        painter.setPen(QPen(kindColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }
    // Hover and press only lay a light veil over the button; its colour stays.
    if (m_hovered || isDown()) {
        QColor veil = raised ? QColor(Qt::white) : kindColor;
        veil.setAlpha(isDown() ? 50 : 25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(box, radius, radius);
    }

    const bool hasIcon = !m_options.icon.name.isEmpty();
    QPointF origin = box.center() - QPointF(content.width() / 2.0, content.height() / 2.0);
    if (hasIcon) {
        const int iconSize = m_options.icon.size;
        const QPixmap picture =
            MIcons::tinted(m_options.icon.name, iconColor(), iconSize, devicePixelRatioF());
        painter.drawPixmap(QPointF(origin.x(), box.center().y() - iconSize / 2.0), picture);
        origin.rx() += iconSize + kIconGap;
    }
    if (!label().isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(raised ? QColor(Qt::white) : kindColor);
        const QRectF labelRect(origin.x(), box.top(), box.right() - origin.x(), box.height());
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, label());
    }
}
