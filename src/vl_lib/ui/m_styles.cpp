#include "vl_lib/ui/m_styles.h"

#include "vl_lib/ui/item_text_caret.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

QFont MTextStyle::font() const
{
    QFont f = QApplication::font();
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void MTextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font());
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

QString MTextStyle::css() const
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
        .arg(MStyles::cssColor(color))
        .arg(qRound(size))
        .arg(weight);
}

namespace MStyles {

MTextStyle textStylePrimary(const QColor &color, qreal size, int weight)
{
    return MTextStyle{color, size, weight};
}

MTextStyle textStyleSecondary(const QColor &color, qreal size)
{
    return MTextStyle{color, size, 400};
}

MTextStyle textStyleCopy(const MTextStyle &style, std::optional<QColor> color)
{
    MTextStyle copy = style;
    if (color)
        copy.color = *color;
    return copy;
}

QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void textFieldDecoration(QLineEdit *field, const FieldDecoration &decoration)
{
    const auto frame = [&](const QColor &color) {
        return decoration.noBorder ? QStringLiteral("transparent") : cssColor(color);
    };
    const MTextStyle text = textStylePrimary();
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 0 6px;"
                       " background: white; %2 }"
                       "QLineEdit:focus { border-color: %1; }"
                       "QLineEdit:disabled { border-color: %3; color: %4; }"
                       "QLineEdit[vlError=\"true\"] { border-color: %5; }")
            .arg(frame(MColor::bordMain()), text.css(),
                 frame(QColor::fromRgba(MColor::kCardBorder)), cssColor(MColor::fontMain()),
                 frame(QColor::fromRgba(MColor::kFieldError))));
    if (QWidget *suffix = decoration.suffixIcon) {
        // The suffix sits inside the field's right end; the text stops before it.
        auto *layout = new QHBoxLayout(field);
        layout->setContentsMargins(0, 0, 6, 0);
        layout->addStretch(1);
        layout->addWidget(suffix);
        field->setTextMargins(0, 0, suffix->sizeHint().width() + 4, 0);
    }
    // The text cursor in the theme's cursor colour.
    ItemTextCaret::attach(field);
}

void seeThrough(QScrollArea *scroll)
{
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    if (QWidget *content = scroll->widget())
        content->setAutoFillBackground(false);
}

void setFieldError(QLineEdit *field, bool error)
{
    field->setProperty("vlError", error);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QString tooltipStyleSheet()
{
    return QStringLiteral("QToolTip { %1 background-color: %2; border: 1px solid %3;"
                          " border-radius: 4px; padding: 4px 8px; }")
        .arg(textStyleSecondary().css(), cssColor(MColor::infoLight()), cssColor(MColor::info()));
}

void installTooltipLook()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->styleSheet().contains(QStringLiteral("QToolTip")))
        return;
    app->setStyleSheet(app->styleSheet() + tooltipStyleSheet());
}

} // namespace MStyles
