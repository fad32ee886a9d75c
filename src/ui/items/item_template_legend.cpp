#include "ui/items/item_template_legend.h"

#include "vl_lib/ui/m_styles.h"

#include <QGridLayout>
#include <QLabel>

ItemTemplateLegend::ItemTemplateLegend(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("templateLegend"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    const QList<QStringList> texts = columns();
    for (int col = 0; col < texts.size(); ++col) {
        grid->setColumnStretch(col, 1);
        for (int line = 0; line < texts.at(col).size(); ++line) {
            auto *label = new QLabel(texts.at(col).at(line), this);
            label->setTextFormat(Qt::PlainText);
            MStyles::textStylePrimary(MColor::fontMain(), kFontSize).applyTo(label);
            grid->addWidget(label, line, col, Qt::AlignLeft);
        }
    }
}

QList<QStringList> ItemTemplateLegend::columns()
{
    return {
        {QStringLiteral("%S - COMx"), tr("%h - 时")},
        {tr("%Y - 年"), tr("%m - 分")},
        {tr("%M - 月"), tr("%s - 秒")},
        {tr("%D - 日")},
    };
}
