#pragma once

#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_icons.h"

#include <QAbstractButton>

// Named options of ItemButton: set the ones that differ on a default object.
struct ItemButtonOptions {
    bool elevation = false;
    MIcon icon; // none when the name is empty; an invalid colour follows the kind
    bool outline = false;
    bool roundIcon = false;
    int textSize = 14;
    MColorType type = MColorType::main;
};

// A push button in four kinds (round icon, raised, outlined, plain text), coloured by
// MColor::type(type). It never takes keyboard focus, so typing stays in the fields. A
// press is reported by QAbstractButton::clicked; a receiver may delete the button.
class ItemButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { roundIcon, elevation, outline, text };

    explicit ItemButton(const QString &label, const ItemButtonOptions &options = {},
                        QWidget *parent = nullptr);

    static ItemButton *text(const QString &label, QWidget *parent = nullptr);
    static ItemButton *outline(const QString &label, MColorType type, QWidget *parent = nullptr);
    static ItemButton *elevation(const QString &label, QWidget *parent = nullptr);
    static ItemButton *roundIcon(const MIcon &icon, QWidget *parent = nullptr);

    Kind kind() const;
    // The label (QAbstractButton::text, hidden by the factory of that name).
    QString label() const { return QAbstractButton::text(); }
    QColor color() const { return MColor::type(m_options.type); }
    // The colour the icon is drawn in (white on a raised round button).
    QColor iconColor() const;
    const ItemButtonOptions &options() const { return m_options; }

    void setIcon(const MIcon &icon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QSize contentSize() const;
    QFont labelFont() const;

    ItemButtonOptions m_options;
    bool m_hovered = false;
};
