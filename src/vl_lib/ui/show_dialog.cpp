#include "vl_lib/ui/show_dialog.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/dlg_mine.h"
#include "vl_lib/ui/m_styles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

int pendingDialogs = 0;

QLabel *messageLabel(const QString &message)
{
    auto *label = new QLabel(message);
    label->setObjectName(QStringLiteral("dialogMessage"));
    label->setWordWrap(true);
    label->setMinimumWidth(260);
    MStyles::textStylePrimary().applyTo(label);
    return label;
}

} // namespace

bool ShowDialog::isOnScreen(const QWidget *view)
{
    return view && view->isVisible();
}

int ShowDialog::pendingCount()
{
    return pendingDialogs;
}

void ShowDialog::alert(QWidget *requester, const QString &message, std::function<void()> done)
{
    open(requester, QString(), messageLabel(message), {WHBtn::close()}, nullptr,
         [done = std::move(done)](std::optional<QString>) {
             if (done)
                 done();
         });
}

void ShowDialog::confirm(QWidget *requester, const QString &message,
                         std::function<void(std::optional<bool>)> done)
{
    open(requester, QString(), messageLabel(message), {WHBtn::ok(), WHBtn::cancel()}, nullptr,
         [done = std::move(done)](std::optional<QString> key) {
             if (!done)
                 return;
             if (!key)
                 done(std::nullopt);
             else
                 done(*key == WHBtn::kOk);
         });
}

void ShowDialog::withContent(QWidget *requester, const QList<WHBtn> &buttons, DlgMine *content,
                             const QString &title, std::function<void(std::optional<QString>)> done)
{
    open(requester, title, content, buttons, content, std::move(done));
}

void ShowDialog::open(QWidget *requester, const QString &title, QWidget *body,
                      const QList<WHBtn> &buttons, DlgMine *content,
                      std::function<void(std::optional<QString>)> done)
{
    QPointer<QWidget> asker(requester);
    QPointer<QWidget> ownedBody(body);
    QPointer<DlgMine> checked(content);
    // Reports the result only while the asker exists, so that no continuation runs on a
    // destroyed view.
    auto report = [asker, done = std::move(done)](std::optional<QString> key) {
        if (asker && done)
            ErrorCapture::run([&] { done(key); });
    };
    ++pendingDialogs;
    QTimer::singleShot(kDelayMs, QCoreApplication::instance(), [=]() mutable {
        --pendingDialogs;
        if (!isOnScreen(asker)) {
            report(std::nullopt);
            delete ownedBody.data();
            return;
        }
        auto *overlay = new DialogOverlay(asker->window(), title, ownedBody, buttons);
        QPointer<DialogOverlay> dialog(overlay);
        overlay->onClosed = [report, asker](std::optional<QString> key) {
            report(isOnScreen(asker) ? key : std::nullopt);
        };
        overlay->onButton = [dialog, checked, asker](const WHBtn &button) {
            if (button.key.toLower() == WHBtn::kOk && checked) {
                const std::optional<QString> refusal = checked->runCheck();
                if (!dialog || dialog->isClosing())
                    return;
                if (refusal && !refusal->isEmpty()) {
                    // The alert belongs to the dialog: it is skipped if the dialog closes.
                    if (isOnScreen(asker))
                        alert(dialog->box(), *refusal);
                    return;
                }
            }
            if (dialog)
                dialog->finish(button.key);
        };
        // A dialog whose asker goes away closes with it, reporting nothing.
        QObject::connect(asker, &QObject::destroyed, overlay, [dialog] {
            // The asker is being destroyed (a widget reports this before its guards are
            // cleared): nothing may run on it any more.
            if (!dialog)
                return;
            dialog->onClosed = nullptr;
            dialog->finish(std::nullopt);
        });
    });
}
