#pragma once

#include "vl_lib/ui/dlg_mine.h"

class ItemDropdownButton;

// Picks an auto-reply list by name: a drop-down of all list names in the manager's order,
// starting at the given name when it is among them, otherwise at the first name.
class DlgAutorplSelect : public DlgMine {
    Q_OBJECT
public:
    explicit DlgAutorplSelect(const QString &autoReplyName, QWidget *parent = nullptr);

    static constexpr int kWidth = 200;
    static constexpr int kHeight = 80;

    // The chosen name.
    QString selected() const { return m_selected; }
    ItemDropdownButton *dropdown() const { return m_dropdown; }

private:
    QString m_selected;
    ItemDropdownButton *m_dropdown = nullptr;
};
