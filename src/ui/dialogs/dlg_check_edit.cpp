/*
 * Lays out a send check editor, a receive check editor and an on/off drop-down, each preset from
 * the public fields the constructor receives. The widgets hold the edits; _doCheck copies their
 * values back into sendCheck, recvCheck and autoReplyCheckedOnly and never refuses, so callers
 * read the fields only after OK.
 */
#include "ui/dialogs/dlg_check_edit.h"

#include "ui/items/item_check_editor.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/m_styles.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kLabelWidth = 100;

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    MStyles::textStyleSecondary().applyTo(label);
    return label;
}

} // namespace

DlgCheckEdit::DlgCheckEdit(const FrameCheck &sendCheck_, const FrameCheck &recvCheck_,
                           bool autoReplyCheckedOnly_, QWidget *parent)
    : DlgMine(parent), sendCheck(sendCheck_), recvCheck(recvCheck_),
      autoReplyCheckedOnly(autoReplyCheckedOnly_)
{
    setObjectName(QStringLiteral("dlgCheckEdit"));
    setFixedSize(520, 320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(heading(tr("发送: 附加在发送框发送的数据之后"), this));
    m_send = new ItemCheckEditor(sendCheck, true, kLabelWidth, this);
    m_send->setObjectName(QStringLiteral("sendCheckEditor"));
    column->addWidget(m_send);
    column->addSpacing(10);
    column->addWidget(heading(tr("接收: 检查每帧末尾的校验值"), this));
    m_recv = new ItemCheckEditor(recvCheck, false, kLabelWidth, this);
    m_recv->setObjectName(QStringLiteral("recvCheckEditor"));
    column->addWidget(m_recv);
    const QString checkedOnly = tr("只应答校验正确的帧:");
    // The label width is measured in the primary text font, plus 12 pixels of room, so the whole
    // label fits whatever the translation.
    const int checkedOnlyWidth =
        QFontMetrics(MStyles::textStylePrimary().font()).horizontalAdvance(checkedOnly) + 12;
    m_checkedOnly = new ItemRowDropdown(switchChoices(), checkedOnly, checkedOnlyWidth,
                                        switchChoices().at(autoReplyCheckedOnly ? 0 : 1),
                                        ItemCheckEditor::kRowHeight, this);
    m_checkedOnly->dropdown()->setObjectName(QStringLiteral("checkedOnly"));
    column->addWidget(m_checkedOnly);
    column->addStretch(1);
}

QStringList DlgCheckEdit::switchChoices()
{
    return {tr("开"), tr("关")};
}

std::optional<QString> DlgCheckEdit::_doCheck()
{
    sendCheck = m_send->check();
    recvCheck = m_recv->check();
    // On exactly when the chosen text equals the first choice; any other text counts as off.
    autoReplyCheckedOnly = m_checkedOnly->dropdown()->selected() == switchChoices().first();
    return std::nullopt;
}
