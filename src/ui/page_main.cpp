#include "ui/page_main.h"

#include "ui/main_split_view.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_right.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_card.h"
#include "vl_lib/ui/item_draggable_area.h"
#include "vl_lib/ui/m_color.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

ItemCard *paneCard(QWidget *content, int minimumWidth)
{
    ItemCardOptions options;
    options.color = MColor::bordLight();
    options.radius = 4;
    auto *card = new ItemCard(content, options);
    card->setMinimumWidth(minimumWidth);
    return card;
}

} // namespace

PageMain::PageMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageMain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PnlHeaderActions actions;
    actions.addCom = [this] { addCom(); };
    actions.openAutoReplyManager = [this] { openAutoReplyManager(); };
    actions.openSetup = [this] { openSetup(); };
    m_header = new PnlHeader(
        title(), m_maximized, [this](bool on) { _onMaximized(on); }, actions);
    m_titleArea = new ItemDraggableArea(
        m_header, [this](bool on) { _onMaximized(on); }, this);
    column->addWidget(m_titleArea);

    // A placeholder until the port list panel takes the left pane.
    m_listPane = new QWidget();
    m_listPane->setObjectName(QStringLiteral("pnlListPlaceholder"));
    m_rightPane = new PnlRight();
    m_leftCard = paneCard(m_listPane, kLeftMin);
    m_rightCard = paneCard(m_rightPane, kRightMin);
    _ctrlMainSplitView = new MainSplitView(m_leftCard, m_rightCard, kLeftStart, this);
    column->addWidget(_ctrlMainSplitView, 1);

    MEvent::instance().listen(this, [this](const MyBusEvent &event) {
        if (event.type == MEventType::update_all && isVisible())
            rebuild();
    });
}

void PageMain::_onMaximized(bool maximized)
{
    m_maximized = maximized;
    rebuild();
}

void PageMain::rebuild()
{
    m_header->setMaximized(m_maximized);
}

void PageMain::addCom()
{
    // Opens the add-port dialog once it exists.
}

void PageMain::openAutoReplyManager()
{
    // Opens the auto-reply manager once it exists.
}

void PageMain::openSetup()
{
    // Opens the settings dialog once it exists.
}

void PageMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MColor::background());
}
