#pragma once

// Finding and answering the modal dialogs of a window in widget tests. Header-only: it
// uses the widget library, which only the ui and e2e tests link.

#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"

#include <QLabel>
#include <QTest>

namespace DialogDriver {

// Waits until exactly count dialogs are open on window; the topmost, or null on timeout.
inline DialogOverlay *waitFor(const QWidget *window, int count, int timeoutMs = 3000)
{
    if (!QTest::qWaitFor([&] { return DialogOverlay::openOn(window).size() == count; }, timeoutMs))
        return nullptr;
    return count > 0 ? DialogOverlay::openOn(window).last() : nullptr;
}

// The topmost dialog's body as a content class, or null.
template <typename Content> Content *bodyOf(DialogOverlay *dialog)
{
    return dialog ? qobject_cast<Content *>(dialog->body()) : nullptr;
}

// The message of an alert or a confirmation.
inline QString messageOf(DialogOverlay *dialog)
{
    auto *label = dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialogMessage")) : nullptr;
    return label ? label->text() : QString();
}

// The captions of the dialog's buttons, in order.
inline QStringList labelsOf(DialogOverlay *dialog)
{
    QStringList labels;
    if (dialog) {
        for (const ItemButton *button : dialog->buttons())
            labels.append(button->label());
    }
    return labels;
}

// Clicks the button with that key; false when the dialog has none.
inline bool press(DialogOverlay *dialog, const QString &key)
{
    ItemButton *button = dialog ? dialog->button(key) : nullptr;
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace DialogDriver
