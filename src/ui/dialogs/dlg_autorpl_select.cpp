/*
 * Offers the manager's auto-reply list names in a drop-down, keeping the last chosen name in
 * m_selected.
 */
#include "ui/dialogs/dlg_autorpl_select.h"

#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/ui/item_dropdown_button.h"

#include <QVBoxLayout>

DlgAutorplSelect::DlgAutorplSelect(const QString &autoReplyName, QWidget *parent) : DlgMine(parent)
{
    setObjectName(QStringLiteral("dlgAutorplSelect"));
    setFixedSize(kWidth, kHeight);
    QStringList names;
    for (const auto &list : AutoReplyManager::instance().lists)
        names.append(list->name);
    // With no lists at all, value(0) gives an empty string and the drop-down starts with nothing
    // chosen.
    m_selected = names.contains(autoReplyName) ? autoReplyName : names.value(0);

    auto *layout = new QVBoxLayout(this);
    m_dropdown = new ItemDropdownButton(names, m_selected, 32, {}, this);
    connect(m_dropdown, &ItemDropdownButton::chosen, this,
            [this](const QString &name) { m_selected = name; });
    layout->addStretch(1);
    layout->addWidget(m_dropdown);
    layout->addStretch(1);
}
