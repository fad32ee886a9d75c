/*
 * Builds the edit dialog for one quick command: two text rows for the name and the data, two
 * toggle icon buttons for hex and an added return, and a check editor. The toggles flip the public
 * flags at once, and rebuild only redraws the two icons from them. The texts and the check are
 * copied into the public fields only by _doCheck, and only when both texts are non-empty.
 */
#include "ui/dialogs/dlg_quickcmd_edit.h"

#include "ui/items/item_check_editor.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

DlgQuickCmdEdit::DlgQuickCmdEdit(const QString &name, const QString &sendStr, bool isHex,
                                 bool addReturn, const FrameCheck &check, QWidget *parent)
    : DlgMine(parent), name(name), sendStr(sendStr), isHex(isHex), addReturn(addReturn),
      check(check)
{
    setObjectName(QStringLiteral("dlgQuickCmdEdit"));
    setFixedSize(500, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ItemRowTextFieldOptions rowOptions;
    rowOptions.labelWidth = 80;
    m_name = new ItemRowTextField(name, tr("名称:"), rowOptions, this);
    m_send = new ItemRowTextField(sendStr, tr("发送数据:"), rowOptions, this);
    column->addWidget(m_name);
    column->addSpacing(5);
    column->addWidget(m_send);
    column->addSpacing(5);

    auto *toggles = new QHBoxLayout();
    toggles->setSpacing(4);
    // The 80-pixel gap equals rowOptions.labelWidth, so the toggle buttons start where the text
    // rows' input fields start.
    toggles->addSpacing(80);
    m_hex =
        new ItemIconBtn(ItemIconBtn::toggleIcon(QStringLiteral("assets/hex.svg"), isHex), 32, 32);
    connect(m_hex, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { toggleHex(); }));
    m_return = new ItemIconBtn(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/return.svg"), addReturn), 32, 32);
    connect(m_return, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { toggleReturn(); }));
    toggles->addWidget(m_hex);
    toggles->addWidget(m_return);
    toggles->addStretch(1);
    column->addLayout(toggles);
    column->addSpacing(10);
    m_check = new ItemCheckEditor(check, true, 80, this);
    column->addWidget(m_check);
    column->addStretch(1);
}

void DlgQuickCmdEdit::rebuild()
{
    // The icons are rebuilt from the flags, not toggled, so they always show the current isHex and
    // addReturn.
    m_hex->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/hex.svg"), isHex));
    m_return->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/return.svg"), addReturn));
}

void DlgQuickCmdEdit::toggleHex()
{
    // The data are not converted.
    isHex = !isHex;
    rebuild();
}

void DlgQuickCmdEdit::toggleReturn()
{
    addReturn = !addReturn;
    rebuild();
}

std::optional<QString> DlgQuickCmdEdit::_doCheck()
{
    // The data is checked before the name, so with both empty the data message is the one
    // returned. On either failure, none of the public fields is touched.
    if (m_send->text().isEmpty())
        return tr("请输入发送数据!");
    if (m_name->text().isEmpty())
        return tr("请输入名称!");
    name = m_name->text();
    sendStr = m_send->text();
    check = m_check->check();
    return std::nullopt;
}
