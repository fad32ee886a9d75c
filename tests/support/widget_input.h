#pragma once

// Pointer input for widget tests that QTest does not give directly. Header-only: it uses
// the widget library, which only the ui and e2e tests link.

#include "vl_lib/ui/item_dropdown_button.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QListWidget>
#include <QTest>

namespace WidgetInput {

// Sends the pointer over a widget (enter, then a move) or away from it.
inline void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
        QTest::mouseMove(widget, QPoint(3, 3));
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// Opens the drop-down and clicks the item at index; the change is reported from the
// event loop afterwards.
inline bool chooseItem(ItemDropdownButton *dropdown, int index)
{
    dropdown->showPopup();
    QListWidget *rows = dropdown->popupList();
    QListWidgetItem *row = rows ? rows->item(ItemDropdownButton::rowOfItem(index)) : nullptr;
    if (!row)
        return false;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(row).center());
    return true;
}

} // namespace WidgetInput
