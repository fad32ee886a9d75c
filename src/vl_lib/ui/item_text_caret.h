#pragma once

#include <QTimer>
#include <QWidget>

class QLineEdit;

// The text cursor of an input field in the theme's cursor colour (fontNormal). Qt draws a
// line edit's cursor by inverting what lies under it, black on a white field, whatever the
// palette says; so the field's own cursor is made zero wide and this overlay draws one in
// its place, blinking at the platform's rate and shown steadily while the user types or
// moves it. It lets every click through to the field.
class ItemTextCaret : public QWidget {
    Q_OBJECT
public:
    // Gives the field this cursor (once; later calls return the same one).
    static ItemTextCaret *attach(QLineEdit *field);
    // The cursor of a field, or null.
    static ItemTextCaret *of(const QLineEdit *field);

    static constexpr int kWidth = 1;

    // Where the cursor stands in the field's coordinates, drawn or not.
    QRect caretRect() const;
    // Drawn now: the field has the focus, can be edited, and the blink is in its on phase.
    bool isShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit ItemTextCaret(QLineEdit *field);
    // Shows the cursor now and starts the blink over.
    void wake();

    QLineEdit *m_field;
    QTimer m_blink;
    bool m_on = false;
};
