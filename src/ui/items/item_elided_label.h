#pragma once

#include <QWidget>

// One line of text cut with an ellipsis at the width it is given (at the right unless told
// otherwise); it never asks for more room than one character.
class ItemElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ItemElidedLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setElideMode(Qt::TextElideMode mode);
    // The text as it is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
