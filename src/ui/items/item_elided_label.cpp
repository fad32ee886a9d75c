/*
 * Draws one line of text and cuts it with the chosen elide mode only when the widget is narrower
 * than the text's full advance. setText also updates geometry, because the size hint follows the
 * text.
 */
#include "ui/items/item_elided_label.h"

#include <QPainter>

ItemElidedLabel::ItemElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ItemElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The hint is the full text width, so the layout must be asked again after each change.
    updateGeometry();
    update();
}

void ItemElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    update();
}

QString ItemElidedLabel::shownText() const
{
    // Whole at the width it asks for: eliding measures a bold text a little wider.
    if (width() >= sizeHint().width())
        return m_text;
    return fontMetrics().elidedText(m_text, m_mode, width());
}

QSize ItemElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ItemElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth(), fontMetrics().height()};
}

void ItemElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
