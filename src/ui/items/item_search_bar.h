#pragma once

#include <QWidget>

class ItemButton;
class QGraphicsOpacityEffect;
class QLineEdit;
class QPropertyAnimation;

// The receive view's search bar: a 300 x 34 card with the search field and the buttons
// "搜索" and "关闭". It fades in and out over 400 ms and takes no clicks while hidden.
// "搜索" and Enter in the field ask for a search, "关闭" for closing the bar.
class ItemSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit ItemSearchBar(QWidget *parent = nullptr);

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 34;
    static constexpr int kFadeMs = 400;

    // Fades to the given opacity (0 hidden, 1 shown).
    void fadeTo(double opacity);
    double opacity() const;

    QLineEdit *field() const { return m_field; }
    ItemButton *searchButton() const { return m_search; }
    ItemButton *closeButton() const { return m_close; }

signals:
    void searchRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field;
    ItemButton *m_search;
    ItemButton *m_close;
    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade;
};
