#pragma once

#include "vl_lib/ui/wh_btn.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DlgMine;
class QWidget;

// The modal dialogs. Each waits 300 ms first; when the requesting view has then left the
// screen (destroyed or hidden) no dialog is shown. Otherwise the dialog covers the whole
// window until a button or a click outside (no result) closes it; the program keeps
// running meanwhile. The result comes back through the callback, which runs only while
// the requesting view exists: a view destroyed meanwhile gets no call at all, a hidden
// one gets "no result". A callback that touches other objects guards them itself.
class ShowDialog {
public:
    ShowDialog() = delete;

    static constexpr int kDelayMs = 300;

    // The message and the button "关闭".
    static void alert(QWidget *requester, const QString &message, std::function<void()> done = {});
    // The message and the buttons "确定" (true) and "取消" (false); dismissed: none.
    static void confirm(QWidget *requester, const QString &message,
                        std::function<void(std::optional<bool>)> done);
    // The title, the content as the body and one text button per descriptor. A button
    // with the key "ok" (any case) first runs the content's check: a refusing message is
    // shown in an alert over the dialog, which stays open. Every other key closes at once.
    // Takes ownership of content; it stays alive until done has returned.
    static void withContent(QWidget *requester, const QList<WHBtn> &buttons, DlgMine *content,
                            const QString &title,
                            std::function<void(std::optional<QString>)> done = {});

    // Whether a view is on screen: alive and shown with all its ancestors.
    static bool isOnScreen(const QWidget *view);
    // Dialogs asked for that are still in their wait: neither shown nor skipped yet.
    static int pendingCount();

private:
    static void open(QWidget *requester, const QString &title, QWidget *body,
                     const QList<WHBtn> &buttons, DlgMine *content,
                     std::function<void(std::optional<QString>)> done);
};
