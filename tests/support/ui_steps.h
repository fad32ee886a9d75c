#pragma once

// Steps of widget tests: dialogs, port cards, icon buttons, drop-down lists (header only:
// needs the widget library, which only the ui, e2e and smoke tests link).

#include "support/bus_recorder.h"
#include "ui/items/item_com_card.h"
#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_list.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/show_dialog.h"

#include <QCoreApplication>
#include <QEnterEvent>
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

// Waits until every dialog asked for so far has been shown or skipped (a dialog waits a
// moment before it opens); at once when none is waiting.
inline bool waitForRequestedDialogs()
{
    return QTest::qWaitFor([] { return ShowDialog::pendingCount() == 0; }, 3000);
}

// Closes every open dialog of window, topmost first, without a result.
inline void closeAllDialogs(const QWidget *window)
{
    while (!DialogOverlay::openOn(window).isEmpty())
        DialogOverlay::openOn(window).last()->finish(std::nullopt);
    QCoreApplication::processEvents();
}

// The dialog's body as a content class, or null (also for no dialog).
template <typename Content> Content *bodyOf(const DialogOverlay *dialog)
{
    return dialog ? qobject_cast<Content *>(dialog->body()) : nullptr;
}

// The message of an alert or a confirmation; empty for no dialog.
inline QString messageOf(const DialogOverlay *dialog)
{
    auto *label = dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialogMessage")) : nullptr;
    return label ? label->text() : QString();
}

inline QStringList buttonLabels(const DialogOverlay *dialog)
{
    QStringList keys;
    if (dialog) {
        for (const ItemButton *button : dialog->buttons())
            keys << button->label();
    }
    return keys;
}

// Clicks the button with that key; false when there is no dialog or no such button.
inline bool press(DialogOverlay *dialog, const QString &key)
{
    ItemButton *button = dialog ? dialog->button(key) : nullptr;
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return button != nullptr;
}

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
