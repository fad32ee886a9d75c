#include "ui/panels/pnl_com.h"

#include "ui/dialogs/dlg_com_save.h"
#include "ui/items/item_auto_reply_button.h"
#include "ui/items/item_field_view.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_line_bar.h"
#include "ui/items/item_recv_view.h"
#include "ui/items/item_search_bar.h"
#include "ui/items/text_options_menu.h"
#include "ui/panels/pnl_com_send.h"
#include "ui/panels/pnl_plot.h"
#include "ui/panels/pnl_quick_buttons.h"
#include "ui/terminal_keyboard.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

struct ToolSpec {
    const char *icon;
    const char *label;
};

// Icon and label of each toolbar entry, in PnlCom::Tool order.
constexpr ToolSpec kTools[PnlCom::toolCount] = {
    {"assets/hex.svg", QT_TRANSLATE_NOOP("PnlCom", "16进制")},
    {"assets/time-ontime.svg", QT_TRANSLATE_NOOP("PnlCom", "时间戳")},
    {"assets/show_send.svg", QT_TRANSLATE_NOOP("PnlCom", "显示发送内容")},
    {"assets/screen.svg", QT_TRANSLATE_NOOP("PnlCom", "窗口显示")},
    {"assets/save.svg", QT_TRANSLATE_NOOP("PnlCom", "保存")},
    {"assets/down.svg", QT_TRANSLATE_NOOP("PnlCom", "滚动显示")},
    {"assets/search.svg", QT_TRANSLATE_NOOP("PnlCom", "搜索")},
    {"assets/app_clean.svg", QT_TRANSLATE_NOOP("PnlCom", "清除")},
};

QFrame *divider()
{
    auto *line = new QFrame();
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(MStyles::cssColor(QColor::fromRgba(MColor::kCardBorder))));
    return line;
}

} // namespace

PnlCom::PnlCom(std::shared_ptr<Com> com, QWidget *parent) : QWidget(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("pnlCom"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    column->addWidget(withPlot(buildRecvArea()), 1);
    column->addWidget(divider());
    column->addWidget(buildToolbar());
    column->addWidget(divider());
    column->addWidget(buildStrip());
    m_send = new PnlComSend(m_com, this);
    column->addWidget(m_send);

    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, ErrorCapture::guarded([this] { flushRecv(); }));
    m_sinceFlush.start();
    takeWholeText();
    connect(m_recvView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            ErrorCapture::guarded([this] { onScrolled(); }));
    MEvent::instance().listen(this, [this](const MyBusEvent &event) { onBusEvent(event); });
    rebuild();
}

PnlCom::~PnlCom() = default;

QWidget *PnlCom::buildRecvArea()
{
    auto *area = new QWidget();
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_recvView = new ItemRecvView(&_ctrlRecv);
    m_searchBar = new ItemSearchBar();
    connect(m_searchBar, &ItemSearchBar::searchRequested, this,
            ErrorCapture::guarded([this] { doSearch(); }));
    connect(m_searchBar, &ItemSearchBar::closeRequested, this,
            ErrorCapture::guarded([this] { closeSearch(); }));
    m_searchBar->field()->installEventFilter(this);
    // The search bar lies over the view's bottom-right corner.
    grid->addWidget(m_recvView, 0, 0);
    grid->addWidget(m_searchBar, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    m_searchBar->raise();
    // The field view lies over the text's top-right corner, clear of the scroll bar.
    m_fieldView = new ItemFieldView(area);
    connect(m_recvView, &ItemRecvView::selectionChanged, this,
            ErrorCapture::guarded([this] { showSelectedFields(); }));
    m_recvArea = area;
    m_recvView->viewport()->installEventFilter(this);
    return area;
}

QWidget *PnlCom::withPlot(QWidget *recvArea)
{
    // The plot sits above the receive view, hidden until its toggle shows it.
    auto *split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    m_plot = new PnlPlot(m_com);
    split->addWidget(m_plot);
    split->addWidget(recvArea);
    recvArea->setMinimumHeight(60);
    return split;
}

QWidget *PnlCom::buildToolbar()
{
    auto *bar = new QWidget();
    bar->setObjectName(QStringLiteral("recvToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const std::function<void()> actions[toolCount] = {
        [this] { toggleRecvHex(); },  [this] { toggleTimeFlag(); },
        [this] { toggleShowSend(); }, [this] { toggleWindowShow(); },
        [this] { toggleSave(); },     [this] { toggleAutoScroll(); },
        [this] { toggleSearch(); },   [this] { doClean(); },
    };
    for (int i = 0; i < toolCount; ++i) {
        m_tools[i] = new ItemIconBtn(ItemIconBtn::toggleIcon(QLatin1String(kTools[i].icon), false),
                                     32, 32, tr(kTools[i].label));
        connect(m_tools[i], &ItemIconBtn::tapped, this, ErrorCapture::guarded(actions[i]));
        if (i == scrollTool)
            row->addStretch(1);
        row->addWidget(m_tools[i]);
    }
    row->insertWidget(row->indexOf(m_tools[saveTool]) + 1, m_plot->toggleButton());
    m_lineBar = new ItemLineBar(m_com);
    row->insertWidget(row->indexOf(m_plot->toggleButton()) + 1, m_lineBar);
    buildTextTools(row, row->indexOf(m_lineBar));
    return bar;
}

void PnlCom::buildTextTools(QHBoxLayout *row, int at)
{
    m_textMenu = new TextOptionsMenu(m_com, this);
    connect(m_textMenu, &TextOptionsMenu::changed, this, [this] { rebuild(); });
    m_textButton = new ItemIconBtn(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/text_encoding.svg"), true), 32, 32);
    connect(m_textButton, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { showTextMenu(); }));
    m_keyboardButton = new ItemIconBtn(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/keyboard.svg"), false), 32, 32);
    connect(m_keyboardButton, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { toggleKeyboard(); }));
    m_pasteLabel = new QLabel();
    m_pasteLabel->setObjectName(QStringLiteral("pasteProgress"));
    MStyles::textStylePrimary(MColor::info(), 12).applyTo(m_pasteLabel);
    m_pasteStop = new ItemIconBtn(MIcon{QStringLiteral("assets/close.svg"), MColor::error(), 18},
                                  26, 26, tr("停止粘贴"));
    connect(m_pasteStop, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { m_keyboard->stopPaste(); }));
    m_pasteLabel->hide();
    m_pasteStop->hide();
    int i = at;
    for (QWidget *w :
         {static_cast<QWidget *>(m_textButton), static_cast<QWidget *>(m_keyboardButton),
          static_cast<QWidget *>(m_pasteLabel), static_cast<QWidget *>(m_pasteStop)})
        row->insertWidget(i++, w);

    m_keyboard = new TerminalKeyboard(m_com, m_recvView, this);
    connect(m_keyboard, &TerminalKeyboard::toggled, this, [this](bool on) {
        rebuild();
        emit keyboardModeChanged(on);
    });
    connect(m_keyboard, &TerminalKeyboard::pasteProgress, this,
            [this](qsizetype sent, qsizetype total, bool running) {
                showPasteProgress(sent, total, running);
            });
}

void PnlCom::toggleKeyboard()
{
    m_keyboard->setOn(!m_keyboard->isOn());
}

void PnlCom::showTextMenu()
{
    m_textMenu->refresh();
    m_textMenu->popup(m_textButton->mapToGlobal(QPoint(0, m_textButton->height())));
}

void PnlCom::showPasteProgress(qsizetype sent, qsizetype total, bool running)
{
    m_pasteLabel->setVisible(running);
    m_pasteStop->setVisible(running);
    if (running)
        m_pasteLabel->setText(tr("粘贴中 %1/%2 字节").arg(sent).arg(total));
}

QWidget *PnlCom::buildStrip()
{
    auto *strip = new QWidget();
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_quick = new PnlQuickButtons(m_com);
    row->addWidget(m_quick, 1);
    m_autoReplySlot = new QHBoxLayout();
    m_autoReplySlot->setContentsMargins(0, 0, 0, 0);
    m_autoReply = new ItemAutoReplyButton(m_com);
    connect(m_autoReply, &ItemAutoReplyButton::autoReplyChanged, this,
            ErrorCapture::guarded([this] { rebuild(); }));
    m_autoReplySlot->addWidget(m_autoReply);
    // Level with the quick buttons, above the room their scroll bar takes.
    row->addLayout(m_autoReplySlot);
    row->setAlignment(m_autoReplySlot, Qt::AlignTop);
    return strip;
}

void PnlCom::rebuild()
{
    const bool flags[toolCount] = {
        m_com->options.recvHex,  m_com->options.recvTimeFlag,
        m_com->options.showSend, windowShow,
        m_com->options.recvSave, autoScroll,
        searchOpacity > 0.01,    true,
    };
    for (int i = 0; i < toolCount; ++i)
        m_tools[i]->setIcon(ItemIconBtn::toggleIcon(QLatin1String(kTools[i].icon), flags[i]));
    m_autoReply->refresh();
    m_send->rebuild();
    if (!m_keyboard)
        return;
    const bool keys = m_keyboard->isOn();
    m_keyboardButton->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/keyboard.svg"), keys));
    m_keyboardButton->setToolTipMsg(keys ? tr("键盘直通: 开 (Ctrl+] 退出; Ctrl+Shift+C 复制, "
                                              "Ctrl+Shift+V 粘贴)")
                                         : tr("键盘直通: 按键直接发往串口"));
    const ComOptions &o = m_com->options;
    QStringList text{TextEncoding::label(o.encoding)};
    if (o.ansi)
        text << tr("ANSI 颜色");
    if (o.ctrlVisible)
        text << tr("显示控制字符");
    if (o.ansiStrip)
        text << tr("记录时去掉 ANSI");
    m_textButton->setToolTipMsg(tr("文本: %1").arg(text.join(QStringLiteral(", "))));
}

void PnlCom::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (windowShow && hasPendingRecv())
        flushRecv();
    // Quick commands are shared: another panel may have changed them.
    m_quick->showQuickButtonList();
    rebuild();
}

// Receiving.

void PnlCom::placeFieldView()
{
    // Over the receive view's text, clear of the scroll bar and of the selected rows.
    const QWidget *viewport = m_recvView->viewport();
    const QRect room(viewport->mapTo(m_recvArea, QPoint(0, 0)), viewport->size());
    const QRect rows = m_recvView->selectionRows();
    m_fieldView->setRoom(room, rows.isValid() ? rows.translated(room.topLeft()) : QRect());
}

void PnlCom::showSelectedFields()
{
    const ComOptions &o = m_com->options;
    const SelectionBytes::Format format{o.recvHex, o.recvTimeFlag || o.showSend, o.encoding,
                                        o.ctrlVisible};
    placeFieldView();
    m_fieldView->showBytes(_ctrlRecv.selectedBytes(format));
}

void PnlCom::_setRecvText(const QString &text, const QList<StyleSpan> &spans, qsizetype cursorBack)
{
    m_flushTimer.stop();
    m_outOfStep = false;
    _ctrlRecv.setText(text, spans);
    _ctrlRecv.setCaretBack(cursorBack);
    // The selection is gone with the text it was in.
    m_fieldView->showBytes({});
    m_recvView->setFollowEnd(autoScroll);
    m_recvView->textChanged();
}

void PnlCom::takeWholeText()
{
    const RecvText::Delta whole = m_com->recvTextBuffer().takeWhole();
    m_synced = whole.mark();
    _setRecvText(whole.text, whole.spans, whole.cursorBack);
}

void PnlCom::onBusEvent(const MyBusEvent &event)
{
    switch (event.type) {
    case MEventType::show_recv:
        onShowRecv(event.data.toMap());
        break;
    case MEventType::show_search:
        onShowSearch(event.data.toInt());
        break;
    case MEventType::update_right:
        // A port was opened or closed: the send button follows.
        m_send->rebuild();
        break;
    default:
        break;
    }
}

void PnlCom::onShowRecv(const QVariantMap &data)
{
    if (data.value(QStringLiteral("id")).toString() != m_com->options.id)
        return;
    // A hidden or frozen view takes the whole text when it shows again.
    if (!windowShow || !isVisible()) {
        m_outOfStep = true;
        return;
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start(int(std::max<qint64>(0, kCoalesceMs - m_sinceFlush.elapsed())));
}

bool PnlCom::hasPendingRecv() const
{
    const RecvText &text = m_com->recvTextBuffer();
    const RecvText::Mark now = text.mark();
    return m_outOfStep || now.appended != m_synced.appended || now.clears != m_synced.clears ||
           now.retracts != m_synced.retracts;
}

void PnlCom::flushRecv()
{
    m_flushTimer.stop();
    m_sinceFlush.restart();
    if (m_outOfStep) {
        takeWholeText();
        return;
    }
    const RecvText::Delta delta = m_com->recvTextBuffer().take(m_synced);
    m_synced = delta.mark();
    if (delta.whole) {
        _setRecvText(delta.text, delta.spans, delta.cursorBack);
        return;
    }
    _ctrlRecv.setCaretBack(delta.cursorBack);
    if (delta.text.isEmpty() && delta.retract == 0) {
        m_recvView->update();
        return;
    }
    // The view held what the entry held before; both keep the same number of characters.
    _ctrlRecv.appendStyled(delta.text, delta.spans, delta.size, delta.retract);
    m_recvView->setFollowEnd(autoScroll);
    m_recvView->textChanged();
}

void PnlCom::onScrolled()
{
    const bool atEnd = m_recvView->isAtEnd();
    if (atEnd == autoScroll)
        return;
    autoScroll = atEnd;
    m_recvView->setFollowEnd(atEnd);
    rebuild();
}

void PnlCom::onShowSearch(int offset)
{
    if (!windowShow)
        return;
    // Only the search of this panel moves it; the match may have moved since it was found.
    const std::optional<qsizetype> at = _ctrlRecv.takeAnnounced(offset);
    if (!at)
        return;
    qCDebug(vlTrace).noquote() << "textPos:" << offset;
    _ctrlRecv.setCursor(*at);
    QScrollBar *bar = m_recvView->verticalScrollBar();
    const qint64 target = m_recvView->rowOfOffset(*at);
    if (target < bar->maximum()) {
        qCDebug(vlTrace).noquote() << "moveto:" << target * m_recvView->rowHeight();
        bar->setValue(int(target));
    } else {
        // The match lies on the last screen: the view stays where the user left it.
        qCDebug(vlTrace).noquote()
            << bar->maximum() * m_recvView->rowHeight() << ":" << target * m_recvView->rowHeight();
    }
    m_recvView->viewport()->update();
}

// Toolbar.

void PnlCom::toggleAndSave(bool &flag)
{
    flag = !flag;
    rebuild();
    ComManager::instance().doSaveLogged();
}

void PnlCom::toggleRecvHex()
{
    toggleAndSave(m_com->options.recvHex);
}

void PnlCom::toggleTimeFlag()
{
    toggleAndSave(m_com->options.recvTimeFlag);
}

void PnlCom::toggleShowSend()
{
    toggleAndSave(m_com->options.showSend);
}

void PnlCom::toggleWindowShow()
{
    if (windowShow) {
        // Whatever arrives meanwhile is taken with the whole text at the next frame.
        m_flushTimer.stop();
        m_outOfStep = true;
    }
    toggleAndSave(windowShow);
}

void PnlCom::toggleAutoScroll()
{
    toggleAndSave(autoScroll);
    m_recvView->setFollowEnd(autoScroll);
}

void PnlCom::toggleSave()
{
    if (m_com->options.recvSave) {
        m_com->options.recvSave = false;
        rebuild();
        ComManager::instance().doSaveLogged();
        return;
    }
    // Saving is switched on only once a name is confirmed.
    const QString proposed = m_com->options.recvFileName.isEmpty()
                                 ? MConfig::instance().fileLog.value_or(QString())
                                 : m_com->options.recvFileName;
    auto *dlg = new DlgComSave(proposed);
    const std::shared_ptr<Com> com = m_com;
    ShowDialog::withContent(this, {WHBtn::ok(), WHBtn::cancel()}, dlg, tr("请输入保存的文件"),
                            [this, dlg, com](std::optional<QString> key) {
                                if (key == WHBtn::kOk) {
                                    com->options.recvSave = true;
                                    com->options.recvFileName = dlg->fileName;
                                } else {
                                    com->options.recvSave = false;
                                }
                                rebuild();
                                ComManager::instance().doSaveLogged();
                            });
}

void PnlCom::toggleSearch()
{
    if (searchOpacity < 0.01) {
        searchOpacity = 1.0;
        m_searchBar->fadeTo(searchOpacity);
        m_searchBar->field()->setFocus();
    } else {
        closeSearch();
        return;
    }
    rebuild();
}

void PnlCom::closeSearch()
{
    searchOpacity = 0.0;
    m_searchBar->fadeTo(searchOpacity);
    _ctrlRecv.setSearchStr(std::nullopt);
    m_recvView->viewport()->update();
    rebuild();
}

void PnlCom::doSearch()
{
    _ctrlRecv.setSearchStr(m_searchBar->field()->text());
    m_recvView->viewport()->update();
    rebuild();
    m_searchBar->field()->setFocus();
}

void PnlCom::doClean()
{
    m_com->cleanRecved();
    takeWholeText();
}

bool PnlCom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchBar->field() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        rebuild();
    if (watched == m_recvView->viewport() && event->type() == QEvent::Resize)
        placeFieldView();
    return QWidget::eventFilter(watched, event);
}
