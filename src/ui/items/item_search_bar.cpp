#include "ui/items/item_search_bar.h"

#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>

ItemSearchBar::ItemSearchBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchBar"));
    setFixedSize(kWidth, kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFixedHeight(26);
    MStyles::textStylePrimary(MColor::fontMain(), 13).applyTo(m_field);
    MStyles::textFieldDecoration(m_field);
    m_search = ItemButton::text(tr("搜索"), this);
    m_close = ItemButton::text(tr("关闭"), this);
    row->addWidget(m_field, 1);
    row->addWidget(m_search);
    row->addWidget(m_close);
    connect(m_search, &ItemButton::clicked, this, &ItemSearchBar::searchRequested);
    connect(m_field, &QLineEdit::returnPressed, this, &ItemSearchBar::searchRequested);
    connect(m_close, &ItemButton::clicked, this, &ItemSearchBar::closeRequested);

    m_effect = new QGraphicsOpacityEffect(this);
    m_effect->setOpacity(0.0);
    setGraphicsEffect(m_effect);
    m_fade = new QPropertyAnimation(m_effect, "opacity", this);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (m_effect->opacity() < 0.01)
            hide();
    });
    hide();
}

void ItemSearchBar::fadeTo(double opacity)
{
    m_fade->stop();
    if (opacity > 0)
        show();
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
}

double ItemSearchBar::opacity() const
{
    return m_effect->opacity();
}

void ItemSearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor::fromRgba(MColor::kCardBorder));
    painter.setBrush(MColor::background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
