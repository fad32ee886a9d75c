/*
 * Shows one auto-reply list: an editable name, a scrolling column of clickable rule cards, and
 * buttons to add a rule or open the script workbench. refreshCards rebuilds every card from
 * m_list->autoReply after each change. m_cards keeps the cards in index order for painting, and
 * m_hoverIndex marks the highlighted one, or -1. A rule is edited as a copy in DlgAutorplItem; on
 * OK the copy is appended or copied into the stored rule, and all lists are saved. The typed list
 * name is only checked and taken into m_name by _doCheck.
 */
#include "ui/dialogs/dlg_autorpl_list.h"

#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_script_bench.h"
#include "ui/items/item_elided_label.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *styledLabel(const QString &text, const MTextStyle &style)
{
    // Plain text format shows rule data containing markup literally.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    style.applyTo(label);
    return label;
}

} // namespace

DlgAutorplList::DlgAutorplList(std::shared_ptr<AutoReplyList> list, QWidget *parent)
    : DlgMine(parent), m_list(std::move(list))
{
    setObjectName(QStringLiteral("dlgAutorplList"));
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The label keeps a gap before its field.
    const QString nameLabel = tr("名称:");
    ItemRowTextFieldOptions nameOptions;
    // The label width is the rendered width of "名称:" plus kLabelGap: a label 40 px wide gives 40 +
    // kLabelGap.
    nameOptions.labelWidth =
        QFontMetrics(MStyles::textStylePrimary().font()).horizontalAdvance(nameLabel) + kLabelGap;
    m_nameRow = new ItemRowTextField(m_list->name, nameLabel, nameOptions);
    column->addWidget(m_nameRow);
    // A thin light divider, 10 high.
    auto *divider = new QFrame();
    divider->setFixedHeight(10);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(MStyles::cssColor(MColor::bordLight())));
    column->addWidget(divider);

    auto *scroll = new QScrollArea();
    // A resizable widget makes the card column follow the viewport's width, and with the
    // horizontal bar off long texts are shortened rather than scrolled.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardColumn = new QWidget();
    m_cardLayout = new QVBoxLayout(m_cardColumn);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(4);
    scroll->setWidget(m_cardColumn);
    MStyles::seeThrough(scroll);
    column->addWidget(scroll, 1);

    m_add = ItemButton::elevation(tr("添加匹配规则"));
    connect(m_add, &ItemButton::clicked, this,
            ErrorCapture::guarded([this] { editAutoReply(-1, nullptr); }));
    m_add->setFixedSize(170, 32);
    m_bench = ItemButton::outline(tr("试运行"), MColorType::main);
    m_bench->setFixedHeight(32);
    connect(m_bench, &ItemButton::clicked, this, ErrorCapture::guarded([this] { openBench(); }));
    column->addSpacing(6);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_bench);
    buttons->addStretch(1);
    column->addLayout(buttons);
    refreshCards();
}

QString DlgAutorplList::sendTextOf(const AutoReply &rule)
{
    using Type = AutoReply::MatchType;
    // The range Exact through Contains depends on the enum's order. Those types show the send
    // string, Script shows the file path, and any other type shows nothing.
    if (rule.matchType() >= Type::Exact && rule.matchType() <= Type::Contains)
        return rule.sendStr().value_or(QString());
    if (rule.matchType() == Type::Script)
        return rule.sendScriptFile().value_or(QString());
    return {};
}

void DlgAutorplList::refreshCards()
{
    // m_cards is emptied before the widgets are deleted, so paintCard cannot reach a deleted card.
    // The loop also removes the old trailing stretch, whose widget is null.
    m_cards.clear();
    while (QLayoutItem *item = m_cardLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old hover index could point past a shorter list, so it is reset.
    m_hoverIndex = -1;
    for (qsizetype index = 0; index < m_list->autoReply.size(); ++index)
        m_cardLayout->addWidget(ruleCard(index, m_list->autoReply.at(index)));
    // The trailing stretch keeps the cards packed at the top.
    m_cardLayout->addStretch(1);
}

QWidget *DlgAutorplList::ruleCard(qsizetype index, const std::shared_ptr<AutoReply> &rule)
{
    auto *frame = new QFrame();
    frame->setAutoFillBackground(true);
    auto *lines = new QVBoxLayout(frame);
    lines->setContentsMargins(6, 4, 6, 4);
    lines->setSpacing(2);

    const MTextStyle text = MStyles::textStylePrimary();
    auto *recvLine = new QHBoxLayout();
    recvLine->addWidget(styledLabel(tr("接收:"), text));
    recvLine->addWidget(styledLabel(rule->recvMatch().value_or(QString()), text), 1);
    recvLine->addWidget(styledLabel(rule->smatchLabel(), MStyles::textStyleSecondary()));
    lines->addLayout(recvLine);

    auto *sendLine = new QHBoxLayout();
    sendLine->addWidget(styledLabel(tr("发送:"), text));
    auto *sendText = new ItemElidedLabel(sendTextOf(*rule));
    text.applyTo(sendText);
    sendLine->addWidget(sendText, 1);
    auto *edit = new QLabel();
    edit->setPixmap(MIcons::tinted(QStringLiteral("assets/edit_note.svg"), MColor::main(), 16));
    sendLine->addWidget(edit);
    lines->addLayout(sendLine);

    auto *card = new ItemMouseRegion(frame);
    // The index and rule are captured when the card is built; this holds because the cards are
    // rebuilt after every change to the list.
    connect(card, &ItemMouseRegion::tapped, this,
            ErrorCapture::guarded([this, index, rule] { editAutoReply(index, rule); }));
    // A leave clears the hover only if this card is still the hovered one, so an enter on the next
    // card that arrives first is not undone.
    connect(card, &ItemMouseRegion::hovered, this, [this, index](bool inside) {
        if (inside)
            setHoverIndex(index);
        else if (m_hoverIndex == index)
            setHoverIndex(-1);
    });
    m_cards.append(card);
    paintCard(index);
    return card;
}

void DlgAutorplList::setHoverIndex(qsizetype index)
{
    if (m_hoverIndex == index)
        return;
    const qsizetype previous = m_hoverIndex;
    m_hoverIndex = index;
    // Both the old and the new card are repainted; paintCard ignores -1 and out-of-range indexes.
    paintCard(previous);
    paintCard(index);
}

void DlgAutorplList::paintCard(qsizetype index)
{
    if (index < 0 || index >= m_cards.size())
        return;
    QColor fill = Qt::white;
    // The hovered card gets the main colour at alpha 30 of 255; every other card is white.
    if (index == m_hoverIndex) {
        fill = MColor::main();
        fill.setAlpha(30);
    }
    // The fill goes on the card's inner frame, whose autoFillBackground paints the palette's
    // Window colour.
    QWidget *frame = m_cards.at(index)->child();
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, fill);
    frame->setPalette(palette);
}

void DlgAutorplList::editAutoReply(qsizetype index, const std::shared_ptr<AutoReply> &rule)
{
    // The editor works on a copy, so cancel leaves the stored rule untouched.
    std::shared_ptr<AutoReply> working =
        rule ? AutoReply::from(*rule) : std::make_shared<AutoReply>();
    QList<WHBtn> buttons{WHBtn::ok(), WHBtn::cancel()};
    // Delete is offered only for existing rules.
    if (index >= 0)
        buttons.prepend(WHBtn::del());
    auto *dlg = new DlgAutorplItem(working);
    dlg->listName = m_list->name;
    ShowDialog::withContent(this, buttons, dlg, tr("编辑自动应答"),
                            [this, index, working](std::optional<QString> key) {
                                if (key == WHBtn::kOk) {
                                    // A new rule is appended. An existing one is copied in place
                                    // only while its index is still inside the list, then every
                                    // list is saved.
                                    if (index < 0)
                                        m_list->autoReply.append(working);
                                    else if (index < m_list->autoReply.size())
                                        m_list->autoReply.at(index)->copy(*working);
                                    DlgAutorplManager::saveLists();
                                } else if (key == WHBtn::kDelete && index >= 0) {
                                    // Deleting asks for confirmation first, and the cards are
                                    // rebuilt once the answer arrives.
                                    ShowDialog::confirm(this, tr("确定删除自动应答吗?"),
                                                        [this, index](std::optional<bool> yes) {
                                                            if (yes.value_or(false)) {
                                                                m_list->del(index);
                                                                DlgAutorplManager::saveLists();
                                                            }
                                                            refreshCards();
                                                        });
                                }
                                // This runs on every close, cancel included; on delete it runs
                                // before the confirmation is answered and again after.
                                refreshCards();
                            });
}

void DlgAutorplList::openBench()
{
    // The list under the name now typed, so its frames are kept with it.
    auto rules = AutoReplyList::from(*m_list);
    rules->name = m_nameRow->text();
    ShowDialog::withContent(this, {WHBtn::close()}, new DlgScriptBench(rules, rules->name),
                            tr("脚本工作台"));
}

std::optional<QString> DlgAutorplList::_doCheck()
{
    const QString name = m_nameRow->text();
    // An empty name is refused, and the returned text is the message shown.
    if (name.isEmpty())
        return tr("请输入名称!");
    // Only m_name takes the new name here; m_list->name is left unchanged.
    m_name = name;
    return std::nullopt;
}
