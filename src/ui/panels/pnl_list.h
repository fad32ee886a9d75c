#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class Com;
class ItemComCard;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The port list panel: one card per port entry, in list order, in a vertical scroll list.
// It keeps no data of its own and shows the entries as they are. update_list arrives on
// every frame and send of every port, so refreshes are coalesced (at most one per
// kRefreshMs) and cards are updated in place. Cards exist only for the rows on screen and
// kSpareRows on either side: a list of thousands of entries makes a few dozen cards, and
// scrolling hands the cards that leave the window to the entries that come into it. A card
// stays with its entry while that entry is in the window.
class PnlList : public QWidget {
    Q_OBJECT
public:
    explicit PnlList(QWidget *parent = nullptr);

    static constexpr int kRefreshMs = 16;
    // Rows made beyond the visible ones on either side.
    static constexpr int kSpareRows = 16;

    // Brings the cards up to date with the port list at once.
    void refresh();

    const QList<ItemComCard *> &cards() const { return m_cards; }
    // A refresh is armed and has not run yet.
    bool hasPendingRefresh() const { return m_refreshTimer.isActive(); }
    QScrollArea *scrollArea() const { return m_scroll; }
    // How to add a port, shown while the list is empty.
    QLabel *hint() const { return m_hint; }

    // The cards made, in list order: those of the entries from firstCardRow() on.
    qsizetype firstCardRow() const { return m_first; }

    // The card actions.
    void doTap(const std::shared_ptr<Com> &com);
    void doConnect(const std::shared_ptr<Com> &com);
    void doSetup(const std::shared_ptr<Com> &com);
    void doClean(const std::shared_ptr<Com> &com);

signals:
    // After every refresh, in place or rebuilt.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ItemComCard *makeCard(const std::shared_ptr<Com> &com);
    void placeCards();
    void afterConnect(const std::shared_ptr<Com> &com);
    void askDelete(const std::shared_ptr<Com> &com, const QString &name);
    void doDelete(const std::shared_ptr<Com> &com);

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_hint = nullptr;
    QList<ItemComCard *> m_cards;
    qsizetype m_first = 0;
    // A card's height, measured on the first card made.
    int m_rowHeight = 0;
    QTimer m_refreshTimer;
};
