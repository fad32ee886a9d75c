#include "vl_lib/ui/item_tab_view.h"

#include "vl_lib/ui/m_styles.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

ItemTabView::ItemTabView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QTabBar(this);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setDrawBase(false);
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setFont(MStyles::textStylePrimary().font());
    m_bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: %1; background: transparent; border: none;"
                       " border-bottom: 2px solid transparent; padding: 6px 14px; }"
                       "QTabBar::tab:selected { color: %2; border-bottom-color: %2; }")
            .arg(MStyles::cssColor(QColor::fromRgba(MColor::kTabUnselected)),
                 MStyles::cssColor(MColor::main())));
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_bar, 0, Qt::AlignLeft);
    layout->addWidget(m_stack, 1);
    connect(m_bar, &QTabBar::currentChanged, this, &ItemTabView::onBarChanged);
}

int ItemTabView::count() const
{
    return m_bar->count();
}

int ItemTabView::currentIndex() const
{
    return m_bar->currentIndex();
}

QWidget *ItemTabView::currentPage() const
{
    return m_stack->currentWidget();
}

void ItemTabView::setTabs(const QStringList &titles, const QList<QWidget *> &pages,
                          int requestedIndex)
{
    const int before = m_bar->currentIndex();
    m_rebuilding = true;
    const bool newController = titles.size() != m_bar->count();
    if (newController) {
        while (m_bar->count() > 0)
            m_bar->removeTab(m_bar->count() - 1);
        for (const QString &title : titles)
            m_bar->addTab(title);
        if (!titles.isEmpty())
            m_bar->setCurrentIndex(0);
    } else {
        for (int i = 0; i < titles.size(); ++i)
            m_bar->setTabText(i, titles.at(i));
    }
    // Take out pages that are gone, then put the current ones in tab order.
    for (QWidget *old : std::as_const(m_pages))
        if (!pages.contains(old))
            m_stack->removeWidget(old);
    m_pages = pages;
    for (int i = 0; i < m_pages.size(); ++i) {
        QWidget *page = m_pages.at(i);
        if (m_stack->indexOf(page) != i) {
            m_stack->removeWidget(page);
            m_stack->insertWidget(i, page);
        }
    }
    const int current = m_bar->currentIndex();
    if (current >= 0 && current < m_stack->count())
        m_stack->setCurrentIndex(current);
    m_rebuilding = false;

    if (requestedIndex >= 0 && requestedIndex < m_bar->count() && requestedIndex != m_applied) {
        m_applied = requestedIndex;
        if (m_bar->currentIndex() != requestedIndex) {
            m_bar->setCurrentIndex(requestedIndex); // reported through onBarChanged
            return;
        }
    }
    // A new controller that moved the selection back to the first tab is a change too, so
    // the owner's idea of the tab in front stays right.
    if (newController && m_bar->currentIndex() != before && m_bar->currentIndex() >= 0)
        onBarChanged(m_bar->currentIndex());
}

void ItemTabView::onBarChanged(int index)
{
    if (index >= 0 && index < m_stack->count())
        m_stack->setCurrentIndex(index);
    if (m_rebuilding || index < 0)
        return;
    emit currentChanged(index);
}
