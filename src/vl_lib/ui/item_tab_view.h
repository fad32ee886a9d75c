#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QStackedWidget;
class QTabBar;

// A scrollable tab strip over a page area. The caller connects currentChanged and then
// builds and rebuilds it with setTabs(titles, pages, requestedIndex):
// - when the number of titles differs from the current number of tabs, the selection
//   starts again at the first tab;
// - the requested index is applied only when it lies within the tabs and differs from
//   the index applied last (none at first); a tab the user picks does not count;
// - every change of the selection, by the user or by a request, is reported
//   (currentChanged).
// Pages stay owned by the caller: they are children of the page area while shown and
// are only taken out of it (not deleted) when they are no longer among the pages; pages
// still shown when the view is destroyed go with it. A new set of tabs that moves the
// selection back to the first tab is reported too.
class ItemTabView : public QWidget {
    Q_OBJECT
public:
    explicit ItemTabView(QWidget *parent = nullptr);

    void setTabs(const QStringList &titles, const QList<QWidget *> &pages, int requestedIndex);

    int count() const;
    int currentIndex() const;
    int lastAppliedIndex() const { return m_applied; }
    QTabBar *tabBar() const { return m_bar; }
    QWidget *currentPage() const;

signals:
    void currentChanged(int index);

private:
    void onBarChanged(int index);

    QTabBar *m_bar;
    QStackedWidget *m_stack;
    QList<QWidget *> m_pages;
    int m_applied = -1;
    bool m_rebuilding = false;
};
