#pragma once

#include "vl_lib/ui/wh_btn.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ItemButton;
class QFrame;

// One open modal dialog: a window-sized layer over the whole top-level window that holds
// the dialog box (title, body, buttons) in its centre. The layer takes every click and
// key meant for the window below it; a click outside the box or Escape dismisses it.
// It lives in the window's own event loop, so timers and received data go on meanwhile.
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // onButton decides what a button press does (close, or keep open); onClosed gets the
    // result once: the key, or none when dismissed. The overlay takes ownership of body.
    DialogOverlay(QWidget *window, const QString &title, QWidget *body, const QList<WHBtn> &buttons,
                  QWidget *parent = nullptr);
    ~DialogOverlay() override;

    std::function<void(const WHBtn &)> onButton;
    std::function<void(std::optional<QString>)> onClosed;

    // Closes the dialog with a result (none = dismissed), reports it and deletes itself
    // afterwards. Later calls do nothing.
    void finish(std::optional<QString> key);
    bool isClosing() const { return m_closing; }

    QFrame *box() const { return m_box; }
    QWidget *body() const { return m_body; }
    QString title() const { return m_title; }
    const QList<ItemButton *> &buttons() const { return m_buttons; }
    ItemButton *button(const QString &key) const;

    // The open dialogs of a window, the topmost last.
    static QList<DialogOverlay *> openOn(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool isTopmost() const;
    bool blocks(QObject *receiver) const;

    QPointer<QWidget> m_window;
    QString m_title;
    QFrame *m_box = nullptr;
    QWidget *m_body = nullptr;
    QList<WHBtn> m_keys;
    QList<ItemButton *> m_buttons;
    bool m_pressOutside = false;
    bool m_closing = false;
};
