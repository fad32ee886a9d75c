#pragma once

#include "vl_lib/ui/dlg_mine.h"

#include <QList>

#include <memory>

class AutoReplyList;
class ItemButton;
class ItemIconBtn;
class QVBoxLayout;

// All auto-reply lists as cards, each with an edit button that opens the list editor on a
// deep copy; "添加自动应答" opens it on a new empty list. Every confirmed change is saved
// at once, so whatever button closes the manager, the changes are kept.
class DlgAutorplManager : public DlgMine {
    Q_OBJECT
public:
    explicit DlgAutorplManager(QWidget *parent = nullptr);

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 300;

    // Opens the list editor on a copy of list, or on a new list when list is null.
    void editAutoReply(const std::shared_ptr<AutoReplyList> &list);

    // Rebuilds the cards from the manager's current lists.
    void refreshCards();

    // Writes autoReply.jsn; a failed write is logged ("MDATA") and the dialog goes on.
    static void saveLists();

    // The edit buttons of the cards, in list order.
    const QList<ItemIconBtn *> &editButtons() const { return m_editButtons; }
    ItemButton *addButton() const { return m_add; }

private:
    QWidget *listCard(const std::shared_ptr<AutoReplyList> &list);
    void takeWorkingList(const std::shared_ptr<AutoReplyList> &stored,
                         const std::shared_ptr<AutoReplyList> &working, const QString &name);
    void askDelete(const std::shared_ptr<AutoReplyList> &stored);

    QVBoxLayout *m_cardLayout = nullptr;
    QList<ItemIconBtn *> m_editButtons;
    ItemButton *m_add = nullptr;
};
