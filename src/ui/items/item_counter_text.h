#pragma once

#include "vl_lib/ui/m_styles.h"

#include <QWidget>

// A value that changes often, such as a byte count on a port card: one line of text, cut with
// an ellipsis at the width it is given. It paints its own background, so a new value repaints
// this small box alone (not the card under it), and it never asks its layout for more room,
// so a new value costs no relayout.
class ItemCounterText : public QWidget {
    Q_OBJECT
public:
    ItemCounterText(const MTextStyle &style, const QColor &background, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Repaints only when the text changed.
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_background;
};
