#pragma once

#include "vl_lib/ui/dlg_mine.h"

#include <QList>

#include <memory>

class AutoReply;
class AutoReplyList;
class ItemButton;
class ItemMouseRegion;
class ItemRowTextField;
class QVBoxLayout;

// Edits one auto-reply list, a working copy owned by the manager: its name and its rules,
// each shown as a card that opens the rule editor. Rules are edited on copies of their
// own and land in the working list when the rule editor is confirmed; the working list
// reaches the stored lists only when the manager takes it. The check refuses an empty
// name and otherwise hands the name back untrimmed.
class DlgAutorplList : public DlgMine {
    Q_OBJECT
public:
    explicit DlgAutorplList(std::shared_ptr<AutoReplyList> list, QWidget *parent = nullptr);

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 300;
    // Between the name's label and its field.
    static constexpr int kLabelGap = 8;

    const std::shared_ptr<AutoReplyList> &list() const { return m_list; }
    // The name handed back by the check; empty before it has accepted.
    QString name() const { return m_name; }

    // Opens the rule editor on a copy of the rule at index, or on a new rule (index -1).
    void editAutoReply(qsizetype index, const std::shared_ptr<AutoReply> &rule);
    // Opens the script workbench on the whole working list.
    void openBench();

    // The send text a card shows: sendStr for the plain types, the script path for a
    // script rule, nothing otherwise.
    static QString sendTextOf(const AutoReply &rule);

    ItemRowTextField *nameRow() const { return m_nameRow; }
    const QList<ItemMouseRegion *> &cards() const { return m_cards; }
    ItemButton *addButton() const { return m_add; }
    ItemButton *benchButton() const { return m_bench; }
    qsizetype hoverIndex() const { return m_hoverIndex; }

protected:
    std::optional<QString> _doCheck() override;

private:
    // Rebuilds the rule cards from the working list.
    void refreshCards();
    QWidget *ruleCard(qsizetype index, const std::shared_ptr<AutoReply> &rule);
    void setHoverIndex(qsizetype index);
    void paintCard(qsizetype index);

    std::shared_ptr<AutoReplyList> m_list;
    QString m_name;
    qsizetype m_hoverIndex = -1;
    ItemRowTextField *m_nameRow = nullptr;
    QWidget *m_cardColumn = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QList<ItemMouseRegion *> m_cards;
    ItemButton *m_add = nullptr;
    ItemButton *m_bench = nullptr;
};
