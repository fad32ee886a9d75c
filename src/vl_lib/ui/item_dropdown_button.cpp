#include "vl_lib/ui/item_dropdown_button.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/ui/m_icons.h"

#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kDividerRole = Qt::UserRole + 1;
constexpr int kItemRole = Qt::UserRole + 2;
constexpr int kArrowSize = 16;
constexpr int kPad = 8;
constexpr int kPopupBorder = 1;
// Left and right room of a left-aligned row text.
constexpr int kTextPad = 10;

// Paints item rows (text centred, the selected row highlighted) and 1 px dividers.
class DropdownDelegate : public QStyledItemDelegate {
public:
    DropdownDelegate(const ItemDropdownButton *owner, QObject *parent)
        : QStyledItemDelegate(parent), m_owner(owner)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        if (index.data(kDividerRole).toBool()) {
            painter->fillRect(option.rect, MColor::bordLight());
            painter->restore();
            return;
        }
        const int item = index.row() / 2;
        if (item == m_owner->selectedIndex())
            painter->fillRect(option.rect, QColor::fromRgba(MColor::kSelectedRow));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, MColor::background());
        const MTextStyle &style = m_owner->options().textStyle;
        painter->setFont(style.font());
        painter->setPen(m_owner->options().disable ? MColor::info() : style.color);
        if (m_owner->hasItemTexts())
            painter->drawText(option.rect.adjusted(kTextPad, 0, -kTextPad, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        else
            painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(1, index.data(kDividerRole).toBool() ? 1 : m_owner->rowHeight());
    }

private:
    const ItemDropdownButton *m_owner;
};

} // namespace

ItemDropdownButton::ItemDropdownButton(const QStringList &items, const QString &selected,
                                       int rowHeight, const ItemDropdownOptions &options,
                                       QWidget *parent)
    : QWidget(parent), m_items(items), m_selected(selected), m_rowHeight(qMax(1, rowHeight)),
      m_options(options)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_rowHeight);
}

void ItemDropdownButton::setItems(const QStringList &items, const QString &selected)
{
    m_items = items;
    m_selected = selected;
    if (isPopupVisible())
        buildPopup();
    update();
}

void ItemDropdownButton::setItemTexts(const QStringList &texts)
{
    m_itemTexts = texts;
    if (isPopupVisible())
        buildPopup();
    update();
}

QString ItemDropdownButton::textOf(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QString();
    return hasItemTexts() ? m_itemTexts.at(index) : m_items.at(index);
}

int ItemDropdownButton::selectedIndex() const
{
    return int(m_items.indexOf(m_selected));
}

QString ItemDropdownButton::shownText() const
{
    if (!m_items.isEmpty() && selectedIndex() < 0)
        return QString();
    return m_items.isEmpty() ? m_selected : textOf(selectedIndex());
}

QSize ItemDropdownButton::sizeHint() const
{
    const QFontMetrics metrics(m_options.textStyle.font());
    return QSize(metrics.horizontalAdvance(shownText()) + kArrowSize + 3 * kPad, m_rowHeight);
}

void ItemDropdownButton::paintEvent(QPaintEvent *)
{
    m_lastWidth = width();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MColor::bordMain(), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const QColor textColor =
        m_options.disable || !isEnabled() ? MColor::info() : m_options.textStyle.color;
    const QRect arrow(width() - kPad - kArrowSize, (height() - kArrowSize) / 2, kArrowSize,
                      kArrowSize);
    painter.drawPixmap(arrow.topLeft(), MIcons::tinted(QStringLiteral("assets/down.svg"), textColor,
                                                       kArrowSize, devicePixelRatioF()));
    painter.setFont(m_options.textStyle.font());
    painter.setPen(textColor);
    const QRect textRect(kPad, 0, arrow.left() - 2 * kPad + kPad / 2, height());
    // A long item text keeps its beginning (the port name), a plain item its end.
    const QString text = painter.fontMetrics().elidedText(
        shownText(), hasItemTexts() ? Qt::ElideRight : Qt::ElideLeft, textRect.width());
    painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
}

void ItemDropdownButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    showPopup();
}

void ItemDropdownButton::buildPopup()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("dropdownPopup"));
        auto *layout = new QVBoxLayout(m_popup);
        // Inside the 1 px border.
        layout->setContentsMargins(kPopupBorder, kPopupBorder, kPopupBorder, kPopupBorder);
        m_list = new QListWidget(m_popup);
        m_list->setItemDelegate(new DropdownDelegate(this, m_list));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setMouseTracking(true);
        m_list->setUniformItemSizes(false);
        m_popup->setStyleSheet(
            QStringLiteral("QFrame#dropdownPopup { border: 1px solid %1; background: white; }")
                .arg(MStyles::cssColor(MColor::bordMain())));
        layout->addWidget(m_list);
        connect(m_list, &QListWidget::itemClicked, this,
                ErrorCapture::guarded([this](QListWidgetItem *item) {
                    if (!item->data(kDividerRole).toBool())
                        choose(m_items.value(item->data(kItemRole).toInt()));
                }));
    }
    m_list->clear();
    int contentHeight = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (i > 0) {
            auto *divider = new QListWidgetItem(m_list);
            divider->setData(kDividerRole, true);
            divider->setFlags(Qt::NoItemFlags);
            contentHeight += 1;
        }
        auto *row = new QListWidgetItem(textOf(i), m_list);
        row->setData(kItemRole, i);
        row->setFlags(Qt::ItemIsEnabled);
        contentHeight += m_rowHeight;
    }
    // The list is as tall as its rows, up to ten; fixed, so that a list view's own minimum
    // height cannot leave an empty band under a short list.
    const int frame = 2 * kPopupBorder;
    const int height = qMax(qMin(contentHeight, kMaxRows * m_rowHeight) + frame, m_rowHeight / 2);
    m_list->setFixedHeight(height - frame);
    m_popup->setFixedSize(popupWidth(contentHeight + frame > height), height);
}

int ItemDropdownButton::popupWidth(bool scrolls) const
{
    if (!hasItemTexts())
        return width();
    // As wide as the longest text, never narrower than the button nor wider than the screen.
    const QFontMetrics metrics(m_options.textStyle.font());
    int widest = 0;
    for (const QString &text : m_itemTexts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    // Room for the row's padding, the frame and a little slack for rounding.
    int wanted = widest + 3 * kTextPad + 2 * kPopupBorder;
    if (scrolls)
        wanted += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (const QScreen *screen = this->screen())
        wanted = qMin(wanted, screen->availableGeometry().width());
    return qMax(width(), wanted);
}

void ItemDropdownButton::showPopup()
{
    buildPopup();
    QPoint below = mapToGlobal(QPoint(0, height()));
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (below.y() + m_popup->height() > area.bottom())
            below.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // A list wider than the button stays on the screen.
        if (below.x() + m_popup->width() > area.right())
            below.setX(qMax(area.left(), area.right() + 1 - m_popup->width()));
    }
    m_popup->move(below);
    m_popup->show();
    if (selectedIndex() >= 0)
        m_list->scrollToItem(m_list->item(rowOfItem(selectedIndex())),
                             QAbstractItemView::PositionAtCenter);
}

void ItemDropdownButton::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool ItemDropdownButton::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

void ItemDropdownButton::choose(const QString &text)
{
    hidePopup();
    m_selected = text;
    update();
    // Reported from the event loop, after the list's click has been handled, so that a
    // receiver may rebuild (and delete) this control and its popup.
    QMetaObject::invokeMethod(
        this, [this, text] { emit chosen(text); }, Qt::QueuedConnection);
}
