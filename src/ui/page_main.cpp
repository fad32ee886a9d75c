#include "ui/page_main.h"

#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/dialogs/dlg_setup.h"
#include "ui/main_split_view.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/panels/pnl_right.h"
#include "vl_lib/com/com_manager.h"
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
    ComManager::instance();
    setObjectName(QStringLiteral("pageMain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PnlHeader(kTitle, m_maximized);
    connect(m_header, &PnlHeader::addComRequested, this,
            ErrorCapture::guarded([this] { addCom(); }));
    connect(m_header, &PnlHeader::autoReplyManagerRequested, this,
            ErrorCapture::guarded([this] { openAutoReplyManager(); }));
    connect(m_header, &PnlHeader::setupRequested, this,
            ErrorCapture::guarded([this] { openSetup(); }));
    connect(m_header, &PnlHeader::maximizedChanged, this,
            ErrorCapture::guarded([this](bool on) { _onMaximized(on); }));
    m_titleArea = new ItemDraggableArea(m_header, this);
    connect(m_titleArea, &ItemDraggableArea::maximizedChanged, this,
            ErrorCapture::guarded([this](bool on) { _onMaximized(on); }));
    column->addWidget(m_titleArea);

    m_listPane = new PnlList();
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
    // The dialog makes its own new entry on a free system port; only "ok" adds it.
    auto *dialog = new DlgComEdit();
    ShowDialog::withContent(m_header, {WHBtn::ok(), WHBtn::cancel()}, dialog,
                            tr("添加串口"), [dialog](std::optional<QString> key) {
                                if (key != WHBtn::kOk || !dialog->com)
                                    return;
                                ComManager::instance().addCom(dialog->com);
                                ErrorCapture::run([] { ComManager::instance().doSave(); });
                                MEvent::instance().eventBusSend(MEventType::update_list);
                            });
}

void PageMain::openAutoReplyManager()
{
    // Every change is saved inside the manager; closing it needs nothing more.
    ShowDialog::withContent(m_header, {WHBtn::close()}, new DlgAutorplManager,
                            tr("自动应答管理"));
}

void PageMain::openSetup()
{
    const MConfig &current = MConfig::instance();
    auto *dlg =
        new DlgSetup(current.fileLog.value_or(QString()), current.fileJsLog.value_or(QString()),
                     current.isEnglish());
    ShowDialog::withContent(m_header, {WHBtn::ok(), WHBtn::cancel()}, dlg,
                            tr("软件设置"), [dlg](std::optional<QString> key) {
                                if (key != WHBtn::kOk)
                                    return;
                                // Exactly as typed, empty texts included.
                                MConfig &settings = MConfig::instance();
                                settings.fileLog = dlg->fileLog();
                                settings.fileJsLog = dlg->fileJsLog();
                                settings.language = dlg->english() ? QStringLiteral("en")
                                                                   : QStringLiteral("zh");
                                ErrorCapture::run([&settings] { settings.doSave(); });
                            });
}

void PageMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MColor::background());
}
