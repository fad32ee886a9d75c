#pragma once

#include <QColor>
#include <QWidget>

// A small rounded badge holding a short text ("DTR", "CTS"): filled with its colour while
// lit, outlined while not, faded while inactive. An active badge that can be pressed reports
// a left click as tapped(); an inactive one ignores clicks.
class ItemLinePill : public QWidget {
    Q_OBJECT
public:
    ItemLinePill(const QString &text, const QColor &litColor, bool pressable,
                 QWidget *parent = nullptr);

    static constexpr int kHeight = 20;

    void setLit(bool lit);
    // Outline and text while not lit (grey unless set).
    void setIdleColor(const QColor &color);
    void setActive(bool active);
    bool isLit() const { return m_lit; }
    bool isActive() const { return m_active; }
    QString text() const { return m_text; }
    // The fill while lit, none otherwise.
    QColor fill() const;

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QColor m_litColor;
    QColor m_idleColor;
    bool m_pressable;
    bool m_lit = false;
    bool m_active = true;
};
