#pragma once

#include "vl_lib/ui/item_dropdown_button.h"

#include <QWidget>

class QLabel;

// A label in a box of the given width followed by a drop-down list taking the rest.
class ItemRowDropdown : public QWidget {
    Q_OBJECT
public:
    ItemRowDropdown(const QStringList &items, const QString &label, int labelWidth,
                    const QString &selected, int height = 36, QWidget *parent = nullptr);

    ItemDropdownButton *dropdown() const { return m_dropdown; }
    QLabel *label() const { return m_label; }

signals:
    // The drop-down list's chosen(), passed on.
    void chosen(const QString &text);

private:
    QLabel *m_label;
    ItemDropdownButton *m_dropdown;
};
