#pragma once

#include "vl_lib/ui/m_color.h"

#include <QFont>
#include <QString>

#include <optional>

class QLineEdit;
class QScrollArea;
class QWidget;

// A text style: colour, size in logical pixels and weight (100 to 900, 400 regular).
struct MTextStyle {
    QColor color;
    qreal size = 14;
    int weight = 400;

    // The theme font at this size and weight.
    QFont font() const;
    // Gives the widget this font and draws its texts in this colour.
    void applyTo(QWidget *widget) const;
    // "color: ...; font-size: ...px; font-weight: ..." for style sheets.
    QString css() const;
};

// Options of an input field's frame. (Padding is taken from the field's own layout.)
struct FieldDecoration {
    bool noBorder = false;
    // Shown inside the field at its right end; the field takes ownership.
    QWidget *suffixIcon = nullptr;
};

// The style functions of the control kit.
namespace MStyles {

MTextStyle textStylePrimary(const QColor &color = MColor::fontMain(), qreal size = 14,
                            int weight = 400);
MTextStyle textStyleSecondary(const QColor &color = MColor::fontMain(), qreal size = 12);
// A copy of style, with its colour replaced when one is given.
MTextStyle textStyleCopy(const MTextStyle &style, std::optional<QColor> color = std::nullopt);

// Frames field in bordMain (enabled, focused), 0xFFB4B3B1 when disabled and 0xFFF7B2B2
// while in error (see setFieldError); all frames transparent with noBorder. Its text
// cursor is drawn in fontNormal (ItemTextCaret).
void textFieldDecoration(QLineEdit *field, const FieldDecoration &decoration = {});
void setFieldError(QLineEdit *field, bool error);

// The one tooltip look: secondary text in fontMain on infoLight, bordered in info with a
// 4 px corner radius. Installed once on the application's style sheet.
QString tooltipStyleSheet();
void installTooltipLook();

// Lets the surface below a scroll area (a pane, a dialog) show through it: Qt fills its
// viewport and its content widget with the palette's grey. Call after setWidget.
void seeThrough(QScrollArea *scroll);

// "#AARRGGBB" -> "rgba(r, g, b, a)" for style sheets.
QString cssColor(const QColor &color);

} // namespace MStyles
