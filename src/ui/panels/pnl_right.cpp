#include "ui/panels/pnl_right.h"

#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/terminal_keyboard.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_tab_view.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

PnlRight::PnlRight(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlRight"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabView = new ItemTabView(this);
    connect(m_tabView, &ItemTabView::currentChanged, this,
            [this](int index) { m_requestedIndex = index; });
    layout->addWidget(m_tabView);
    m_closeButton = new ItemIconBtn(MIcon{QStringLiteral("assets/close.svg"), MColor::main(), 22},
                                    32, 32, tr("关闭"), this);
    connect(m_closeButton, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { doClose(); }));
    // Over the empty page area; clicks go through to it.
    m_hint = new QLabel(tr("点击左侧的串口卡片，在这里打开它的终端。"), this);
    m_hint->setObjectName(QStringLiteral("tabsHint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    MStyles::textStylePrimary(MColor::info(), 13).applyTo(m_hint);
    doInitView();
    rebuild();
    MEvent::instance().listen(this, [this](const MyBusEvent &event) {
        if (event.type != MEventType::update_right)
            return;
        if (!isVisible()) {
            m_stale = true;
            return;
        }
        const QString id = event.data.toString();
        doInitView(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        rebuild();
    });
}

void PnlRight::doInitView(const std::optional<QString> &id)
{
    const QList<std::shared_ptr<Com>> shown = ComManager::instance().getShowComs();
    // Tabs of entries no longer shown (or no longer listed) go; the rest keep their order.
    for (qsizetype i = m_showComs.size() - 1; i >= 0; --i) {
        if (!shown.contains(m_showComs.at(i).com)) {
            m_retired.append(m_showComs.at(i).panel);
            m_showComs.removeAt(i);
        }
    }
    for (const std::shared_ptr<Com> &com : shown) {
        const bool hasTab = std::any_of(m_showComs.cbegin(), m_showComs.cend(),
                                        [&](const ShowCom &tab) { return tab.com == com; });
        if (!hasTab) {
            auto *panel = new PnlCom(com);
            connect(panel, &PnlCom::keyboardModeChanged, this,
                    [this, panel] { markKeyboardMode(panel); });
            m_showComs.append(ShowCom{com, panel});
        }
    }
    m_titles.clear();
    for (const ShowCom &tab : std::as_const(m_showComs))
        m_titles.append(titleOf(tab));
    m_bringToFront = false;
    if (m_showComs.isEmpty())
        return;
    m_requestedIndex = 0;
    for (int i = 0; id && i < m_showComs.size(); ++i) {
        if (m_showComs.at(i).com->options.id == *id) {
            m_requestedIndex = i;
            m_bringToFront = true;
            break;
        }
    }
}

QString PnlRight::titleOf(const ShowCom &tab)
{
    const bool keys = tab.panel && tab.panel->keyboard()->isOn();
    return keys ? kKeyboardMark.toString() + tab.com->com() : tab.com->com();
}

void PnlRight::markKeyboardMode(PnlCom *panel)
{
    for (int i = 0; i < m_showComs.size(); ++i) {
        if (m_showComs.at(i).panel != panel)
            continue;
        m_titles[i] = titleOf(m_showComs.at(i));
        if (i < m_tabView->tabBar()->count())
            m_tabView->tabBar()->setTabText(i, m_titles.at(i));
    }
}

void PnlRight::rebuild()
{
    QList<QWidget *> pages;
    for (const ShowCom &tab : std::as_const(m_showComs))
        pages.append(tab.panel);
    m_tabView->setTabs(m_titles, pages, m_requestedIndex);
    if (m_bringToFront && m_tabView->currentIndex() != m_requestedIndex)
        m_tabView->tabBar()->setCurrentIndex(m_requestedIndex);
    m_bringToFront = false;
    for (const QPointer<PnlCom> &panel : std::as_const(m_retired))
        if (panel)
            panel->deleteLater();
    m_retired.clear();

    const bool any = !m_showComs.isEmpty();
    m_hint->setVisible(!any);
    m_closeButton->setIcon(MIcon{QStringLiteral("assets/close.svg"),
                                 any ? MColor::main() : QColor::fromRgba(MColor::kGrey), 22});
    m_closeButton->setActive(any);
    m_closeButton->raise();
}

void PnlRight::doClose()
{
    const int front = m_tabView->currentIndex();
    if (front < 0 || front >= m_showComs.size())
        return;
    m_showComs.at(front).com->comState.shown = false;
    doInitView();
    rebuild();
}

void PnlRight::placeCloseButton()
{
    m_closeButton->move(width() - m_closeButton->width() - 5, 5);
    m_closeButton->raise();
    m_hint->setGeometry(rect().adjusted(24, 0, -24, 0));
}

void PnlRight::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
}

void PnlRight::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) {
        m_stale = false;
        doInitView();
        rebuild();
    }
}
