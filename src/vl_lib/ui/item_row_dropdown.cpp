#include "vl_lib/ui/item_row_dropdown.h"

#include <QHBoxLayout>
#include <QLabel>

ItemRowDropdown::ItemRowDropdown(const QStringList &items, const QString &label, int labelWidth,
                                 const QString &selected, int height, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label = new QLabel(label, this);
    MStyles::textStylePrimary().applyTo(m_label);
    m_label->setFixedWidth(labelWidth);
    m_dropdown = new ItemDropdownButton(items, selected, height, {}, this);
    connect(m_dropdown, &ItemDropdownButton::chosen, this, &ItemRowDropdown::chosen);
    layout->addWidget(m_label);
    layout->addWidget(m_dropdown, 1);
    setFixedHeight(height);
}
