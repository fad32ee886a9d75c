#include "vl_lib/ui/dialog_overlay.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_styles.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kBoxPadding = 20;
constexpr int kBoxRadius = 8;
} // namespace

DialogOverlay::DialogOverlay(QWidget *window, const QString &title, QWidget *body,
                             const QList<WHBtn> &buttons, QWidget *parent)
    : QWidget(parent ? parent : window), m_window(window), m_title(title), m_body(body),
      m_keys(buttons)
{
    setObjectName(QStringLiteral("dialogOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("dialogBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("QFrame#dialogBox { background: %1; border-radius: %2px; }")
                             .arg(MStyles::cssColor(MColor::background()))
                             .arg(kBoxRadius));
    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding - 8);
    column->setSpacing(16);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, m_box);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        MStyles::textStylePrimary(MColor::fontMain(), 18).applyTo(heading);
        column->addWidget(heading);
    }
    if (m_body) {
        m_body->setParent(m_box);
        column->addWidget(m_body, 1);
    }
    if (!buttons.isEmpty()) {
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        row->addStretch(1);
        for (const WHBtn &descriptor : buttons) {
            auto *button = ItemButton::text(descriptor.label, m_box);
            connect(button, &ItemButton::clicked, this, ErrorCapture::guarded([this, descriptor] {
                        if (!m_closing && onButton)
                            onButton(descriptor);
                    }));
            button->setObjectName(QStringLiteral("dialogButton_") + descriptor.key);
            m_buttons.append(button);
            row->addWidget(button);
        }
        column->addLayout(row);
    }

    // The box keeps its natural size, centred; it shrinks only to fit the window.
    auto *centre = new QVBoxLayout(this);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addWidget(m_box, 0, Qt::AlignCenter);

    setGeometry(window->rect());
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    show();
    raise();
    // Typing goes into the dialog: its first field, else the box itself.
    m_box->setFocusPolicy(Qt::StrongFocus);
    QWidget *first = m_box->nextInFocusChain();
    if (first && m_box->isAncestorOf(first) && first->focusPolicy() != Qt::NoFocus)
        first->setFocus(Qt::PopupFocusReason);
    else
        m_box->setFocus(Qt::PopupFocusReason);
}

DialogOverlay::~DialogOverlay()
{
    qApp->removeEventFilter(this);
}

ItemButton *DialogOverlay::button(const QString &key) const
{
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).key == key)
            return m_buttons.at(i);
    return nullptr;
}

QList<DialogOverlay *> DialogOverlay::openOn(const QWidget *window)
{
    QList<DialogOverlay *> open;
    if (!window)
        return open;
    for (QObject *child : window->children()) {
        auto *overlay = qobject_cast<DialogOverlay *>(child);
        if (overlay && !overlay->m_closing)
            open.append(overlay);
    }
    return open;
}

void DialogOverlay::finish(std::optional<QString> key)
{
    if (m_closing)
        return;
    m_closing = true;
    qApp->removeEventFilter(this);
    hide();
    // The body is still alive while the result is reported, so the caller can read it.
    if (onClosed)
        ErrorCapture::run([&] { onClosed(key); });
    deleteLater();
}

bool DialogOverlay::isTopmost() const
{
    const QList<DialogOverlay *> open = openOn(m_window);
    return !open.isEmpty() && open.last() == this;
}

bool DialogOverlay::blocks(QObject *receiver) const
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    return widget && m_window && widget->window() == m_window && widget != this &&
           !isAncestorOf(widget) && isTopmost();
}

bool DialogOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing)
        return false;
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        // Keys of the window below never reach it while the dialog is open.
        return blocks(watched);
    case QEvent::FocusIn:
        if (blocks(watched))
            m_box->setFocus(Qt::OtherFocusReason);
        return false;
    default:
        return false;
    }
}

void DialogOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    const QRectF box = m_box->geometry();
    for (int i = 6; i > 0; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 8));
        painter.drawRoundedRect(box.adjusted(-i, -i + 2, i, i + 2), kBoxRadius + i, kBoxRadius + i);
    }
}

void DialogOverlay::mousePressEvent(QMouseEvent *event)
{
    m_pressOutside = !m_box->geometry().contains(event->position().toPoint());
    event->accept();
}

void DialogOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    const bool outside = !m_box->geometry().contains(event->position().toPoint());
    event->accept();
    if (m_pressOutside && outside)
        finish(std::nullopt);
    m_pressOutside = false;
}

void DialogOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    event->accept();
}
