#include "ui/page_main.h"

#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_setup.h"
#include "ui/main_split_view.h"
#include "ui/panels/pnl_header.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_card.h"
#include "vl_lib/ui/item_draggable_area.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/show_dialog.h"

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

    // Placeholders until the port list panel and the terminal tabs panel take the panes.
    m_listPane = new QWidget();
    m_listPane->setObjectName(QStringLiteral("pnlListPlaceholder"));
    m_rightPane = new QWidget();
    m_rightPane->setObjectName(QStringLiteral("pnlRightPlaceholder"));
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
    // Every change is saved inside the manager; closing it needs nothing more.
    ShowDialog::withContent(m_header, {WHBtn::close()}, new DlgAutorplManager,
                            QStringLiteral("自动应答管理"));
}

void PageMain::openSetup()
{
    const MConfig &current = MConfig::instance();
    auto *dlg =
        new DlgSetup(current.fileLog.value_or(QString()), current.fileJsLog.value_or(QString()));
    ShowDialog::withContent(m_header, {WHBtn::ok(), WHBtn::cancel()}, dlg,
                            QStringLiteral("软件设置"), [dlg](std::optional<QString> key) {
                                if (key != WHBtn::ok().key)
                                    return;
                                // Exactly as typed, empty texts included.
                                MConfig &config = MConfig::instance();
                                config.fileLog = dlg->fileLog();
                                config.fileJsLog = dlg->fileJsLog();
                                ErrorCapture::run([&config] { config.doSave(); });
                            });
}

void PageMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MColor::background());
}
