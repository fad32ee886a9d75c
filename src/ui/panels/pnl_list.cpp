#include "ui/panels/pnl_list.h"

#include "ui/dialogs/dlg_com_edit.h"
#include "ui/items/item_com_card.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"
#include "vl_lib/ui/wh_btn.h"

#include <algorithm>

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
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
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            ErrorCapture::guarded([this] { placeCards(); }));
    m_list->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(&m_refreshTimer, &QTimer::timeout, this, ErrorCapture::guarded([this] {
        if (isVisible())
            refresh();
    }));
    // Every event only arms the timer; the refresh then shows the state of that moment.
    MEvent::instance().listen(this, [this](const MyBusEvent &event) {
        if (event.type == MEventType::update_list && isVisible() && !m_refreshTimer.isActive())
            m_refreshTimer.start();
    });
    placeCards();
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
    placeCards();
    for (ItemComCard *card : std::as_const(m_cards))
        card->refresh();
    emit refreshed();
}

bool PnlList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_list || watched == m_scroll->viewport()))
        ErrorCapture::run([this] { placeCards(); });
    return QWidget::eventFilter(watched, event);
}

// The card's actions name the entry it shows when they happen (a card changes entries as
// the list scrolls); each gets its own reference, as a refresh may hand the card on.
ItemComCard *PnlList::makeCard(const std::shared_ptr<Com> &com)
{
    auto *card = new ItemComCard(com, m_list);
    auto entry = [card] { return std::shared_ptr<Com>(card->com()); };
    connect(card, &ItemComCard::tapped, this,
            ErrorCapture::guarded([this, entry] { doTap(entry()); }));
    connect(card, &ItemComCard::setupRequested, this,
            ErrorCapture::guarded([this, entry] { doSetup(entry()); }));
    connect(card, &ItemComCard::connectRequested, this,
            ErrorCapture::guarded([this, entry] { doConnect(entry()); }));
    connect(card, &ItemComCard::cleanRequested, this,
            ErrorCapture::guarded([this, entry] { doClean(entry()); }));
    return card;
}

// Makes, hands on and places the cards of the rows in the window (see kSpareRows); the list
// widget is as tall as all rows together, so the scroll bar covers the whole list.
void PnlList::placeCards()
{
    const QList<std::shared_ptr<Com>> &coms = ComManager::instance().coms;
    const qsizetype n = coms.size();
    QList<ItemComCard *> spare;
    if (n > 0 && m_rowHeight == 0) {
        spare.append(m_cards.isEmpty() ? makeCard(coms.first()) : m_cards.first());
        spare.first()->ensurePolished();
        m_rowHeight = std::max(1, spare.first()->sizeHint().height());
        if (!m_cards.isEmpty())
            spare.clear();
    }
    const int margin = m_column->contentsMargins().top();
    const int step = m_rowHeight + m_column->spacing();
    m_list->setMinimumHeight(n > 0 ? int(2 * margin + n * step - m_column->spacing()) : 0);
    const int top = m_scroll->verticalScrollBar()->value();
    const int height = m_scroll->viewport()->height();
    const qsizetype first = n == 0 ? 0 : std::clamp<qsizetype>((top - margin) / std::max(step, 1) - kSpareRows, 0, n - 1);
    const qsizetype last = n == 0 ? -1 : std::clamp<qsizetype>((top + height - margin) / std::max(step, 1) + kSpareRows, 0, n - 1);

    // A card whose entry stays in the window keeps it; the others are handed on.
    QHash<const Com *, ItemComCard *> byEntry;
    for (ItemComCard *card : std::as_const(m_cards))
        byEntry.insert(card->com().get(), card);
    QList<ItemComCard *> cards(last - first + 1, nullptr);
    for (qsizetype i = first; i <= last; ++i)
        cards[i - first] = byEntry.take(coms.at(i).get());
    spare += byEntry.values();
    for (qsizetype i = first; i <= last; ++i) {
        ItemComCard *&card = cards[i - first];
        if (card)
            continue;
        card = spare.isEmpty() ? makeCard(coms.at(i)) : spare.takeLast();
        card->setCom(coms.at(i));
    }
    // Removed now, deleted later: this may run from inside a card's own callback.
    for (ItemComCard *card : std::as_const(spare)) {
        card->hide();
        card->deleteLater();
    }
    const int width = m_list->width() - m_column->contentsMargins().left() -
                      m_column->contentsMargins().right();
    for (qsizetype i = first; i <= last; ++i) {
        ItemComCard *card = cards[i - first];
        card->setGeometry(m_column->contentsMargins().left(), int(margin + i * step), width,
                          m_rowHeight);
        if (card->isHidden())
            card->show();
    }
    m_cards = std::move(cards);
    m_first = first;
    m_hint->setVisible(n == 0);
}

void PnlList::doTap(const std::shared_ptr<Com> &com)
{
    com->comState.shown = true;
    MEvent::instance().eventBusSend(MEventType::update_right, com->options.id);
}

void PnlList::doConnect(const std::shared_ptr<Com> &com)
{
    // A second press while a network port connects cancels the connect; a press while the
    // entry waits for a lost device ends the wait.
    if (com->isConnected() || com->isConnecting() || com->isWaitingForDevice()) {
        com->doDisconnectAsync();
        afterConnect(com);
        return;
    }
    // The port's thread answers from the event loop (the card shows the port connecting
    // meanwhile), by when the panel or the entry may be gone.
    const QPointer<PnlList> self(this);
    const std::weak_ptr<Com> entry = com;
    com->doConnectAsync([self, entry](const ComDriver::ConnectResult &result) {
        const std::shared_ptr<Com> live = entry.lock();
        // A cancel comes from the press that cancelled, which refreshes itself.
        if (!self || !live || result.cancelled)
            return;
        if (result.ok) {
            self->afterConnect(live);
            return;
        }
        // The card shows the port closed at once; the tabs hear of it once the alert is
        // closed.
        self->refresh();
        const QString failed = tr("连接失败!");
        ShowDialog::alert(self, result.reason.isEmpty() ? failed : failed + u'\n' + result.reason,
                          [self, entry] {
            if (const std::shared_ptr<Com> closed = entry.lock(); self && closed)
                self->afterConnect(closed);
        });
    });
    if (com->isConnecting())
        refresh();
}

void PnlList::afterConnect(const std::shared_ptr<Com> &com)
{
    MEvent::instance().eventBusSend(MEventType::update_right, com->options.id);
    refresh();
}

void PnlList::doSetup(const std::shared_ptr<Com> &com)
{
    // Offered only while the port is closed (and not waiting for its device).
    if (com->isConnected() || com->isWaitingForDevice())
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
