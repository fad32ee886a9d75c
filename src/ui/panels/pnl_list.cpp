#include "ui/panels/pnl_list.h"

#include "ui/dialogs/dlg_com_edit.h"
#include "ui/items/item_com_card.h"
#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"
#include "vl_lib/ui/wh_btn.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

PnlList::PnlList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget();
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(6, 6, 6, 6);
    m_column->setSpacing(6);
    m_hint = new QLabel(tr("还没有串口。\n点击标题栏右侧的 ⊕ 添加串口。"));
    m_hint->setObjectName(QStringLiteral("portListHint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(8, 24, 8, 0);
    MStyles::textStylePrimary(MColor::info(), 13).applyTo(m_hint);
    m_column->addWidget(m_hint);
    m_column->addStretch(1);
    m_scroll->setWidget(m_list);
    // The pane's own fill shows through (setWidget turns filling on).
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, ErrorCapture::guarded([this] {
        if (isVisible())
            refresh();
    }));
    // Every event only arms the timer; the refresh then shows the state of that moment.
    MEvent::instance().listen(this, [this](const MyBusEvent &event) {
        if (event.type == MEventType::update_list && isVisible() && !m_refreshTimer.isActive())
            m_refreshTimer.start();
    });
    rebuild();
}

void PnlList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Events are ignored while the panel is hidden; catch up with the entries now.
    refresh();
}

void PnlList::refresh()
{
    m_refreshTimer.stop();
    if (sameEntries()) {
        for (ItemComCard *card : std::as_const(m_cards))
            card->refresh();
    } else {
        rebuild();
    }
    emit refreshed();
}

bool PnlList::sameEntries() const
{
    const auto &coms = ComManager::instance().coms;
    if (coms.size() != m_cards.size())
        return false;
    for (qsizetype i = 0; i < coms.size(); ++i) {
        if (coms.at(i) != m_cards.at(i)->com())
            return false;
    }
    return true;
}

void PnlList::rebuild()
{
    // Removed now, deleted later: the rebuild may run from inside a card's own callback.
    for (ItemComCard *card : std::as_const(m_cards)) {
        m_column->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const auto coms = ComManager::instance().coms;
    for (const auto &com : coms) {
        auto *card = new ItemComCard(com, m_list);
        connect(card, &ItemComCard::tapped, this,
                ErrorCapture::guarded([this, com] { doTap(com); }));
        connect(card, &ItemComCard::setupRequested, this,
                ErrorCapture::guarded([this, com] { doSetup(com); }));
        connect(card, &ItemComCard::connectRequested, this,
                ErrorCapture::guarded([this, com] { doConnect(com); }));
        connect(card, &ItemComCard::cleanRequested, this,
                ErrorCapture::guarded([this, com] { doClean(com); }));
        // After the hint, before the closing stretch.
        m_column->insertWidget(int(m_cards.size()) + 1, card);
        card->show();
        m_cards.append(card);
    }
    m_hint->setVisible(m_cards.isEmpty());
}

void PnlList::doTap(const std::shared_ptr<Com> &com)
{
    com->comState.shown = true;
    MEvent::instance().eventBusSend(MEventType::update_right, com->options.id);
}

void PnlList::doConnect(const std::shared_ptr<Com> &com)
{
    if (com->isConnected()) {
        com->doDisconnect();
        afterConnect(com);
        return;
    }
    if (com->doConnect()) {
        afterConnect(com);
        return;
    }
    // The card stays closed; the tabs hear of it once the alert is closed.
    ShowDialog::alert(this, tr("连接失败!"), [this, com] { afterConnect(com); });
}

void PnlList::afterConnect(const std::shared_ptr<Com> &com)
{
    MEvent::instance().eventBusSend(MEventType::update_right, com->options.id);
    refresh();
}

void PnlList::doSetup(const std::shared_ptr<Com> &com)
{
    // Offered only while the port is closed.
    if (com->isConnected())
        return;
    // The dialog edits an independent twin; the live entry changes only on "ok".
    std::shared_ptr<Com> twin = Com::from(*com);
    auto *dialog = new DlgComEdit(twin);
    const QList<WHBtn> buttons{WHBtn::del(), WHBtn::ok(), WHBtn::cancel()};
    ShowDialog::withContent(this, buttons, dialog, tr("编辑串口"),
                            [this, com, twin](std::optional<QString> key) {
                                if (key == WHBtn::kOk) {
                                    com->copy(*twin);
                                    refresh();
                                    ErrorCapture::run([] { ComManager::instance().doSave(); });
                                } else if (key == WHBtn::kDelete) {
                                    askDelete(com, twin->com());
                                }
                            });
}

void PnlList::askDelete(const std::shared_ptr<Com> &com, const QString &name)
{
    ShowDialog::confirm(this, tr("确定删除串口: %1 吗?").arg(name),
                        [this, com](std::optional<bool> yes) {
                            if (yes.value_or(false))
                                doDelete(com);
                        });
}

void PnlList::doDelete(const std::shared_ptr<Com> &com)
{
    // The entry's terminal tab goes with it: the tabs panel drops every tab whose entry is
    // no longer flagged as shown when it hears update_right.
    com->comState.shown = false;
    ComManager::instance().delCom(*com);
    refresh();
    ErrorCapture::run([] { ComManager::instance().doSave(); });
    MEvent::instance().eventBusSend(MEventType::update_right, com->options.id);
}

void PnlList::doClean(const std::shared_ptr<Com> &com)
{
    com->comState.doClean();
    refresh();
}
