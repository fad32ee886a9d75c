/*
 * Lays out one port entry as a rounded card inside a mouse region. A top row holds the elided
 * name, the line summary and two icon buttons; below a one-pixel divider, a counter row holds two
 * activity lights, two counters and a clear button. Taps on the region and on each button are
 * forwarded as the card's signals. refresh() reads the entry's name, connection state, waiting
 * flag, activity and atomic counters, and updates only what differs. Button icons and tooltips
 * change only in applyLink and applyWaiting, which remember the last shown state and skip work
 * when it is unchanged; applyWaiting runs second, so its look is laid over the link's.
 */
#include "ui/items/item_com_card.h"

#include "ui/items/item_activity_light.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/display_line.h"
#include "vl_lib/ui/item_card.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Sets a label's text only when it changed, so an unchanged card does no relayout.
void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

QLabel *textLabel(const MTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    style.applyTo(label);
    // Plain text, so a port name or parameter string is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

MIcon icon(const char *name, const QColor &color)
{
    // Every icon on the card is drawn at kIconSize.
    return {QString::fromLatin1(name), color, ItemComCard::kIconSize};
}

} // namespace

ItemComCard::ItemComCard(std::shared_ptr<Com> com, QWidget *parent)
    : QWidget(parent), m_com(std::move(com))
{
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // firstRow and counterRow create the member widgets; they must run before the constructor's
    // final refresh(), which uses them.
    column->addWidget(firstRow());
    auto *divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                               .arg(MStyles::cssColor(MColor::bordLight())));
    column->addWidget(divider);
    column->addWidget(counterRow());

    ItemCardOptions options;
    options.radius = 4;
    options.padding = QMargins(10, 4, 4, 4);
    m_card = new ItemCard(content, options);
    m_region = new ItemMouseRegion(m_card);
    connect(m_region, &ItemMouseRegion::tapped, this, &ItemComCard::tapped);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_region);
    // The first refresh finds m_shownLink and m_shownWaiting empty, so every icon and tooltip gets
    // set.
    refresh();
}

QWidget *ItemComCard::firstRow()
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_name = new ItemElidedLabel(QString(), row);
    MStyles::textStylePrimary(MColor::fontMain(), 14, 700).applyTo(m_name);
    m_name->setElideMode(Qt::ElideMiddle);
    // With a Preferred width, the name keeps its full width while there is room and is cut in the
    // middle only when squeezed.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_parameters = textLabel(MStyles::textStylePrimary(), row);
    // The summary takes the free width and yields first when the pane is narrow.
    m_parameters->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_setup = new ItemIconBtn({}, kButtonSize, kButtonSize, {}, row);
    // Starts inactive; applyLink makes it active only for the closed state.
    m_setup->setActive(false);
    connect(m_setup, &ItemIconBtn::tapped, this, &ItemComCard::setupRequested);
    m_connect = new ItemIconBtn({}, kButtonSize, kButtonSize, {}, row);
    connect(m_connect, &ItemIconBtn::tapped, this, &ItemComCard::connectRequested);
    layout->addWidget(m_name);
    layout->addWidget(m_parameters, 1);
    layout->addWidget(m_setup);
    layout->addWidget(m_connect);
    return row;
}

QWidget *ItemComCard::counterRow()
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_recvLight = new ItemActivityLight(QStringLiteral("R"), tr("接收计数"), row);
    m_sendLight = new ItemActivityLight(QStringLiteral("T"), tr("发送计数"), row);
    // On the card's face; the two counts share the free width half and half.
    m_recvCount = new ItemCounterText(MStyles::textStylePrimary(), MColor::background(), row);
    m_sendCount = new ItemCounterText(MStyles::textStylePrimary(), MColor::background(), row);
    m_clean = new ItemIconBtn({}, kButtonSize, kButtonSize, tr("清零"), row);
    connect(m_clean, &ItemIconBtn::tapped, this, &ItemComCard::cleanRequested);
    layout->addWidget(m_recvLight);
    layout->addWidget(m_recvCount, 1);
    layout->addWidget(m_sendLight);
    layout->addWidget(m_sendCount, 1);
    layout->addWidget(m_clean);
    return row;
}

void ItemComCard::setCom(std::shared_ptr<Com> com)
{
    // For the same entry object there is nothing to redo. A different entry keeps the remembered
    // link state, so the buttons change only if the new entry's state differs.
    if (com == m_com)
        return;
    m_com = std::move(com);
    refresh();
}

void ItemComCard::refresh()
{
    // The name and its tooltip both follow com(), and the tooltip is set only when the name
    // changes.
    if (m_name->text() != m_com->com()) {
        m_name->setText(m_com->com());
        m_name->setToolTip(m_com->com());
    }
    // Raw TCP carries bytes only: no line settings to show.
    const bool waiting = m_com->isWaitingForDevice();
    setTextIfChanged(m_parameters,
                     waiting ? tr("等待设备…")
                     : m_com->com().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)
                         ? tr("原始 TCP")
                         : m_com->getParameters());
    applyLink(currentLink());
    applyWaiting(waiting);
    // The lights come on when the activity values are above zero; setLit repaints only on a
    // change.
    m_recvLight->setLit(m_com->recvActive > 0);
    m_sendLight->setLit(m_com->sendActive > 0);
    // Frames whose check did not match follow the count, marked as in the receive view.
    QString recv = QString::number(m_com->comState.recvCount.load());
    if (const qint64 bad = m_com->comState.recvBadCount.load(); bad > 0)
        recv += QStringLiteral(" %1%2").arg(QChar(DisplayLine::kBadMark)).arg(bad);
    // ItemCounterText::setText ignores an unchanged string, so a quiet port repaints nothing.
    m_recvCount->setText(recv);
    m_sendCount->setText(QString::number(m_com->comState.sendCount.load()));
}

ItemComCard::Link ItemComCard::currentLink() const
{
    // Connected is checked before connecting, so an entry reporting both shows as Open.
    return m_com->isConnected()    ? Link::Open
           : m_com->isConnecting() ? Link::Connecting
                                   : Link::Closed;
}

void ItemComCard::applyLink(Link link)
{
    // The state has not changed since it was last shown, so no icons are rebuilt.
    if (m_shownLink == link)
        return;
    m_shownLink = link;
    const QColor grey = QColor::fromRgba(MColor::kGrey);
    if (link == Link::Connecting) {
        // Not editable until the connect ends; the connect button cancels it.
        m_setup->setIcon(icon("assets/setup_com.svg", grey));
        m_setup->setActive(false);
        m_setup->setToolTipMsg({});
        m_connect->setIcon(icon("assets/connect.svg", QColor::fromRgba(MColor::kWarn)));
        m_connect->setToolTipMsg(tr("连接中, 点击取消"));
        m_clean->setIcon(icon("assets/clean.svg", MColor::main()));
    } else if (link == Link::Open) {
        // An open port cannot be edited: grey, inert, no tooltip.
        m_setup->setIcon(icon("assets/setup_com.svg", grey));
        m_setup->setActive(false);
        m_setup->setToolTipMsg({});
        m_connect->setIcon(icon("assets/connect.svg", MColor::success()));
        m_connect->setToolTipMsg(tr("断开"));
        // While the port is open the clear icon is grey, but it stays connected to cleanRequested.
        m_clean->setIcon(icon("assets/clean.svg", grey));
    } else {
        m_setup->setIcon(icon("assets/setup_com.svg", MColor::main()));
        m_setup->setActive(true);
        m_setup->setToolTipMsg(tr("设置"));
        m_connect->setIcon(icon("assets/disconnect.svg", MColor::error()));
        m_connect->setToolTipMsg(tr("连接"));
        m_clean->setIcon(icon("assets/clean.svg", MColor::main()));
    }
}

void ItemComCard::applyWaiting(bool waiting)
{
    if (m_shownWaiting == waiting)
        return;
    m_shownWaiting = waiting;
    // Leaving the wait clears the remembered link, so applyLink repaints the buttons the waiting
    // look replaced even if the link did not change.
    if (!waiting) {
        MStyles::textStylePrimary().applyTo(m_parameters);
        m_shownLink.reset();
        applyLink(currentLink());
        return;
    }
    // As while open, the entry cannot be edited; the connect button stops the wait.
    const QColor warn = QColor::fromRgba(MColor::kWarn);
    // The summary takes the warning colour while waiting and returns to the plain style
    // afterwards.
    MStyles::textStylePrimary(warn).applyTo(m_parameters);
    m_setup->setIcon(icon("assets/setup_com.svg", QColor::fromRgba(MColor::kGrey)));
    m_setup->setActive(false);
    m_setup->setToolTipMsg({});
    m_connect->setIcon(icon("assets/loop.svg", warn));
    m_connect->setToolTipMsg(tr("等待设备重新接入, 点击停止等待"));
}
