#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

struct ItemRowTextFieldOptions {
    bool enable = true;
    int labelWidth = -1;             // -1: the label's own width (none when it is empty)
    QWidget *suffix = nullptr;       // inside the field at its right end (see greySuffix)
    QWidget *suffixAction = nullptr; // after the field
};

// A label followed by a 32 px one-line input field taking the rest of the row. The
// field (lineEdit) holds the text; the row takes ownership of suffix and suffixAction.
class ItemRowTextField : public QWidget {
    Q_OBJECT
public:
    ItemRowTextField(const QString &text, const QString &label,
                     const ItemRowTextFieldOptions &options = {}, QWidget *parent = nullptr);

    static constexpr int kFieldHeight = 32;

    // A grey text such as "ms" for the suffix option.
    static QWidget *greySuffix(const QString &text);

    QLineEdit *lineEdit() const { return m_field; }
    QLabel *label() const { return m_label; }
    QString text() const;
    void setText(const QString &text);

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
};
