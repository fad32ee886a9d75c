#pragma once

// Steps of widget tests on the port list and its dialogs (header only: needs the widget
// library, which only the ui and e2e tests link).

#include "support/bus_recorder.h"
#include "ui/items/item_com_card.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_list.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_mouse_region.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace UiSteps {

// The topmost of exactly count open dialogs of window, or null when that does not come.
inline DialogOverlay *waitForDialog(const QWidget *window, int count = 1)
{
    if (!QTest::qWaitFor([&] { return DialogOverlay::openOn(window).size() == count; }, 3000))
        return nullptr;
    return DialogOverlay::openOn(window).last();
}

inline bool waitForNoDialog(const QWidget *window)
{
    return QTest::qWaitFor([&] { return DialogOverlay::openOn(window).isEmpty(); }, 3000);
}

// The message of an alert or a confirmation.
inline QString messageOf(const DialogOverlay *dialog)
{
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    return label ? label->text() : QString();
}

inline QStringList buttonLabels(const DialogOverlay *dialog)
{
    QStringList keys;
    for (const ItemButton *button : dialog->buttons())
        keys << button->label();
    return keys;
}

inline void press(DialogOverlay *dialog, const QString &key)
{
    QTest::mouseClick(dialog->button(key), Qt::LeftButton);
}

inline void click(ItemIconBtn *button)
{
    QTest::mouseClick(button->content(), Qt::LeftButton, {}, button->content()->rect().center());
}

// A tap on the card's name, outside its buttons.
inline void tap(ItemComCard *card)
{
    const QPoint at = card->nameLabel()->mapTo(card->region(), QPoint(2, 2));
    QTest::mouseClick(card->region(), Qt::LeftButton, {}, at);
}

// Waits until every card of the panel is laid out at its place (cards are laid out from the
// event loop).
inline bool waitForLayout(const PnlList *panel)
{
    return QTest::qWaitFor(
        [&] {
            for (const ItemComCard *card : panel->cards()) {
                if (!card->isVisible() || card->connectButton()->content()->width() == 0 ||
                    card->cleanButton()->content()->width() == 0)
                    return false;
            }
            return !panel->cards().isEmpty();
        },
        3000);
}

// Opens the list and clicks the item's row; the choice is reported from the event loop.
inline bool choose(ItemDropdownButton *dropdown, const QString &text)
{
    const int index = dropdown->items().indexOf(text);
    if (index < 0)
        return false;
    dropdown->showPopup();
    QListWidget *list = dropdown->popupList();
    QListWidgetItem *item = list->item(ItemDropdownButton::rowOfItem(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    return !dropdown->isPopupVisible();
}

// The payloads of the update_right events recorded so far.
inline QStringList rightIds(const BusRecorder &bus)
{
    QStringList ids;
    for (const MyBusEvent &event : bus.events()) {
        if (event.type == MEventType::update_right)
            ids << event.data.toString();
    }
    return ids;
}

} // namespace UiSteps
