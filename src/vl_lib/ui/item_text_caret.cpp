#include "vl_lib/ui/item_text_caret.h"

#include "vl_lib/ui/m_color.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>

namespace {

// Qt's own cursor, zero wide: drawn, it covers nothing.
class NoCaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle *noCaretStyle()
{
    static QStyle *style = [] {
        auto *s = new NoCaretStyle();
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}

// A line edit reports a box round its cursor: it starts this far left of the cursor line.
constexpr int kCursorBoxLead = 5;

} // namespace

ItemTextCaret *ItemTextCaret::attach(QLineEdit *field)
{
    if (ItemTextCaret *caret = of(field))
        return caret;
    return new ItemTextCaret(field);
}

ItemTextCaret *ItemTextCaret::of(const QLineEdit *field)
{
    return field->findChild<ItemTextCaret *>(QString(), Qt::FindDirectChildrenOnly);
}

ItemTextCaret::ItemTextCaret(QLineEdit *field) : QWidget(field), m_field(field)
{
    setObjectName(QStringLiteral("textCaret"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    field->setStyle(noCaretStyle());
    setGeometry(field->rect());
    raise();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    m_blink.setInterval(flash / 2);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_on = !m_on;
        update();
    });
    connect(field, &QLineEdit::cursorPositionChanged, this, [this] { wake(); });
    connect(field, &QLineEdit::textChanged, this, [this] { wake(); });
    field->installEventFilter(this);
    if (field->hasFocus())
        wake();
}

void ItemTextCaret::wake()
{
    m_on = m_field->hasFocus();
    if (m_on && m_blink.interval() > 0)
        m_blink.start();
    else
        m_blink.stop();
    update();
}

bool ItemTextCaret::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(m_field->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
        case QEvent::EnabledChange:
            wake();
            break;
        case QEvent::ChildAdded:
            // Above the field's other children (a suffix inside it).
            raise();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect ItemTextCaret::caretRect() const
{
    const QRect box = m_field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The box is one pixel taller than the line the cursor spans.
    return QRect(box.left() + kCursorBoxLead, box.top(), kWidth, box.height() - 1);
}

bool ItemTextCaret::isShown() const
{
    return m_on && m_field->hasFocus() && m_field->isEnabled() && !m_field->isReadOnly();
}

void ItemTextCaret::paintEvent(QPaintEvent *)
{
    if (!isShown())
        return;
    QPainter painter(this);
    painter.setClipRect(m_field->contentsRect());
    painter.fillRect(caretRect(), MColor::fontNormal());
}
