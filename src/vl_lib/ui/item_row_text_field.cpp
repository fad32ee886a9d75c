#include "vl_lib/ui/item_row_text_field.h"

#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

ItemRowTextField::ItemRowTextField(const QString &text, const QString &label,
                                   const ItemRowTextFieldOptions &options, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (options.labelWidth >= 0 || !label.isEmpty()) {
        m_label = new QLabel(label, this);
        MStyles::textStylePrimary().applyTo(m_label);
        if (options.labelWidth >= 0)
            m_label->setFixedWidth(options.labelWidth);
        layout->addWidget(m_label);
    }
    m_field = new QLineEdit(text, this);
    m_field->setFixedHeight(kFieldHeight);
    m_field->setEnabled(options.enable);
    FieldDecoration decoration;
    decoration.suffixIcon = options.suffix;
    MStyles::textFieldDecoration(m_field, decoration);
    layout->addWidget(m_field, 1);
    if (options.suffixAction) {
        options.suffixAction->setParent(this);
        layout->addWidget(options.suffixAction);
    }
}

QWidget *ItemRowTextField::greySuffix(const QString &text)
{
    auto *suffix = new QLabel(text);
    MStyles::textStylePrimary(QColor::fromRgba(MColor::kGrey)).applyTo(suffix);
    suffix->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return suffix;
}

QString ItemRowTextField::text() const
{
    return m_field->text();
}

void ItemRowTextField::setText(const QString &text)
{
    m_field->setText(text);
}
