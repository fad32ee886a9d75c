#pragma once

#include "vl_lib/ui/m_styles.h"

#include <QStringList>
#include <QWidget>

class QFrame;
class QListWidget;

struct ItemDropdownOptions {
    bool bDark = false;    // accepted, no effect on the look
    bool disable = false;  // texts in `info` grey; the list still opens
    bool hasBorder = true; // accepted, no effect on the look
    MTextStyle textStyle = MStyles::textStylePrimary();
};

// A drop-down list as wide as its room and one row tall. Closed it shows the selected
// text right-aligned beside the arrow; open it lists the items (at most ten rows tall,
// scrolling beyond) with 1 px dividers between them, the selected row highlighted.
// A disabled list (setEnabled(false)) is drawn grey and does not open.
// When the items do not contain the selected text, nothing is selected and the closed
// list is empty; with no items at all the selected text is shown as it is. Choosing an
// item reports it (chosen) from the event loop, so a receiver may rebuild this control.
class ItemDropdownButton : public QWidget {
    Q_OBJECT
public:
    ItemDropdownButton(const QStringList &items, const QString &selected, int rowHeight,
                       const ItemDropdownOptions &options = {}, QWidget *parent = nullptr);

    static constexpr int kMaxRows = 10;

    // For a rebuild: new items and selected text. Item texts set before stay.
    void setItems(const QStringList &items, const QString &selected);
    // What the list shows for each item in place of the item itself (one text per item, in
    // item order), for items that mean more than they say: the open list then is as wide as
    // its longest text, rows left-aligned. chosen() still reports the item. Texts that do not
    // match the items in number are not used.
    void setItemTexts(const QStringList &texts);
    // The text shown for item index: its item text, or the item.
    QString textOf(int index) const;
    bool hasItemTexts() const { return !m_itemTexts.isEmpty() && m_itemTexts.size() == m_items.size(); }

    const QStringList &items() const { return m_items; }
    QString selected() const { return m_selected; }
    // The index of the selected text among the items, or -1.
    int selectedIndex() const;
    // What the closed list shows.
    QString shownText() const;
    int rowHeight() const { return m_rowHeight; }
    const ItemDropdownOptions &options() const { return m_options; }

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    // The open list's view (rows and divider rows alternate), null until first opened.
    QListWidget *popupList() const { return m_list; }
    // Row of the open list that holds item index (dividers sit between items).
    static int rowOfItem(int index) { return 2 * index; }

    QSize sizeHint() const override;

signals:
    // The user chose an item (also the one already selected).
    void chosen(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildPopup();
    int popupWidth(bool scrolls) const;
    void choose(const QString &text);

    QStringList m_items;
    QStringList m_itemTexts;
    QString m_selected;
    int m_rowHeight;
    int m_lastWidth = 0;
    ItemDropdownOptions m_options;
    QFrame *m_popup = nullptr;
    QListWidget *m_list = nullptr;
};
