#pragma once

#include <QWidget>

// A small round badge holding a white letter ("R", "T"): green while lit, grey otherwise.
class ItemActivityLight : public QWidget {
    Q_OBJECT
public:
    ItemActivityLight(const QString &letter, const QString &toolTipMsg, QWidget *parent = nullptr);

    static constexpr int kSize = 18;

    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    QString letter() const { return m_letter; }
    // The badge's current fill.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    bool m_lit = false;
};
