/*
 * Builds the editor for one auto-reply rule. The constructor stacks four parts: the match-type
 * drop-down, a plain view (receive and send fields with option buttons), a script view (path
 * field, workbench button and interface help), and the check editor. refresh shows one of the two
 * views, chosen from m_selectedLabel, and tints the option buttons from m_rule. Option buttons
 * write into m_rule immediately. The three texts, the chosen label and the check reach m_rule only
 * in _doCheck; openBench copies them into a separate rule instead. The drop-down choice is kept as
 * a label string and turned back into a type with AutoReply::typeOfLabel or smatchType.
 */
#include "ui/dialogs/dlg_autorpl_item.h"

#include "ui/dialogs/dlg_script_bench.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_check_editor.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 10;
constexpr int kIconSize = 22;
constexpr int kButtonSize = 32;

// Each button starts with the untinted icon and gets its real tint from refresh. The member
// function pointer is called on owner inside ErrorCapture::guarded.
ItemIconBtn *optionButton(const QString &icon, DlgAutorplItem *owner,
                          void (DlgAutorplItem::*action)())
{
    auto *button = new ItemIconBtn(ItemIconBtn::toggleIcon(icon, false), kButtonSize, kButtonSize);
    QObject::connect(button, &ItemIconBtn::tapped, owner,
                     ErrorCapture::guarded([owner, action] { (owner->*action)(); }));
    return button;
}

} // namespace

DlgAutorplItem::DlgAutorplItem(std::shared_ptr<AutoReply> rule, QWidget *parent)
    : DlgMine(parent), m_rule(std::move(rule))
{
    setObjectName(QStringLiteral("dlgAutorplItem"));
    setFixedWidth(kWidth);
    setMinimumHeight(kHeight);
    // The label must be set before refresh runs, because refresh uses it to pick the visible view.
    m_selectedLabel = AutoReply::labelOf(m_rule->matchType());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    m_typeRow = new ItemRowDropdown(typeLabels(), tr("匹配关系:"), kLabelWidth,
                                    m_selectedLabel, 32, this);
    connect(m_typeRow, &ItemRowDropdown::chosen, this,
            ErrorCapture::guarded([this](const QString &label) { selectLabel(label); }));
    column->addWidget(m_typeRow);
    // Both views are always built and only hidden, so typed text survives switching the match type
    // back and forth.
    column->addWidget(_showOtherType());
    column->addWidget(_showMatchTypeJs());
    m_checkEditor = new ItemCheckEditor(m_rule->check(), true, kLabelWidth, this);
    column->addWidget(m_checkEditor);
    column->addStretch(1);
    // refresh dereferences every widget member, so it can only run after all of them exist.
    refresh();
}

QStringList DlgAutorplItem::typeLabels()
{
    using Type = AutoReply::MatchType;
    // The list holds Any's label first, then the label of each integer from 0 through Script in
    // order, which makes Script's value plus two entries.
    QStringList labels{AutoReply::labelOf(Type::Any)};
    for (int type = 0; type <= static_cast<int>(Type::Script); ++type)
        labels.append(AutoReply::labelOf(static_cast<Type>(type)));
    return labels;
}

QStringList DlgAutorplItem::helpLines()
{
    return {
        tr("JS接口函数: function parse(recv)"),
        tr("输入参数: recv类型为串口接收到的数据数组, 如: [0x01, 0x02]"),
        tr("函数返回: 可以有2种类型"),
        tr("    1.直接返回发送到串口的回复数据，类型数组"),
        tr("    2.返回结构型数据{'rpl':[0x01, 0x02], 'log':\"xxxxxxx\"}"),
        tr("        rpl--发送到串口的回复数据"),
        tr("        log--保存到jsLog文件中"),
        tr("校验函数 (返回数值): crc16modbus(数组), crc32(数组),"),
        tr("    checksum(\"CRC-16/XMODEM\", 数组), 算法名见发送区的校验列表"),
    };
}

QWidget *DlgAutorplItem::_showOtherType()
{
    m_plainView = new QWidget(this);
    auto *column = new QVBoxLayout(m_plainView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    // The receive hex toggle is placed as a suffix action inside the receive row.
    m_recvHex =
        optionButton(QStringLiteral("assets/hex.svg"), this, &DlgAutorplItem::toggleRecvHex);
    ItemRowTextFieldOptions recvOptions;
    recvOptions.labelWidth = kLabelWidth;
    recvOptions.suffixAction = m_recvHex;
    // Both fields start from the stored texts, or empty when the rule holds none.
    auto *recvRow = new ItemRowTextField(m_rule->recvMatch().value_or(QString()),
                                         tr("接收数据:"), recvOptions);
    m_recvField = recvRow->lineEdit();
    column->addWidget(recvRow);

    ItemRowTextFieldOptions sendOptions;
    sendOptions.labelWidth = kLabelWidth;
    auto *sendRow = new ItemRowTextField(m_rule->sendStr().value_or(QString()),
                                         tr("发送数据:"), sendOptions);
    m_sendField = sendRow->lineEdit();
    column->addWidget(sendRow);

    // The send options, aligned with the fields.
    auto *options = new QHBoxLayout();
    // A left margin of kLabelWidth puts the send option buttons under the fields, past the label
    // column.
    options->setContentsMargins(kLabelWidth, 0, 0, 0);
    options->setSpacing(kGap);
    m_sendHex =
        optionButton(QStringLiteral("assets/hex.svg"), this, &DlgAutorplItem::toggleSendHex);
    m_return =
        optionButton(QStringLiteral("assets/return.svg"), this, &DlgAutorplItem::toggleReturn);
    m_echo = optionButton(QStringLiteral("assets/loop.svg"), this, &DlgAutorplItem::toggleEcho);
    options->addWidget(m_sendHex);
    options->addWidget(m_return);
    options->addWidget(m_echo);
    options->addStretch(1);
    column->addLayout(options);
    return m_plainView;
}

QWidget *DlgAutorplItem::_showMatchTypeJs()
{
    m_scriptView = new QWidget(this);
    auto *column = new QVBoxLayout(m_scriptView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    auto *pathRow = new QHBoxLayout();
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(kGap);
    m_fileOpen = new ItemIconBtn(
        MIcon{QStringLiteral("assets/file-open.svg"), MColor::fontNormal(), kIconSize}, kButtonSize,
        kButtonSize);
    connect(m_fileOpen, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { pickScriptFile(); }));
    // The path field starts from the stored script file, or empty.
    m_scriptField = new QLineEdit(m_rule->sendScriptFile().value_or(QString()));
    m_scriptField->setFixedHeight(ItemRowTextField::kFieldHeight);
    MStyles::textFieldDecoration(m_scriptField);
    MStyles::textStylePrimary().applyTo(m_scriptField);
    pathRow->addWidget(m_fileOpen);
    pathRow->addWidget(m_scriptField, 1);
    m_bench = ItemButton::outline(tr("试运行"), MColorType::main);
    m_bench->setFixedHeight(kButtonSize);
    connect(m_bench, &ItemButton::clicked, this, ErrorCapture::guarded([this] { openBench(); }));
    pathRow->addWidget(m_bench);
    column->addLayout(pathRow);

    // The help is plain, selectable text, so the function signature can be copied.
    m_help = new QLabel(helpLines().join(QLatin1Char('\n')));
    m_help->setObjectName(QStringLiteral("scriptHelp"));
    m_help->setTextFormat(Qt::PlainText);
    m_help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MStyles::textStyleSecondary().applyTo(m_help);
    column->addWidget(m_help);
    return m_scriptView;
}

bool DlgAutorplItem::showsScript() const
{
    // The answer follows the drop-down's current label, not the type stored in the rule.
    return AutoReply::typeOfLabel(m_selectedLabel) == AutoReply::MatchType::Script;
}

void DlgAutorplItem::refresh()
{
    m_plainView->setVisible(!showsScript());
    m_scriptView->setVisible(showsScript());
    // A rule stored as "any input" has no receive data to edit; choosing another type in
    // the drop-down does not change that while the dialog is open.
    m_recvField->setEnabled(m_rule->matchType() != AutoReply::MatchType::Any);
    // While echo is on, the send text cannot be edited.
    m_sendField->setEnabled(!m_rule->sendEcho());
    // Each tint mirrors one flag of the working rule; every toggle ends in refresh, which keeps
    // the tints current.
    m_recvHex->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/hex.svg"), m_rule->recvMatchHex()));
    m_sendHex->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/hex.svg"), m_rule->sendHex()));
    m_return->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/return.svg"), m_rule->sendReturn()));
    m_echo->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/loop.svg"), m_rule->sendEcho()));
}

void DlgAutorplItem::selectLabel(const QString &label)
{
    m_selectedLabel = label;
    refresh();
}

void DlgAutorplItem::toggleRecvHex()
{
    // The flag changes in the working copy at once, before 确定.
    m_rule->setRecvMatchHex(!m_rule->recvMatchHex());
    // Leaving hex shows the typed pairs as the characters they stand for.
    if (!m_rule->recvMatchHex() && !m_recvField->text().isEmpty())
        m_recvField->setText(EUtil::hexStr2String(m_recvField->text()));
    refresh();
}

void DlgAutorplItem::toggleSendHex()
{
    m_rule->setSendHex(!m_rule->sendHex());
    // Same rule as for the receive field: the text is converted only when hex is switched off and
    // the field is not empty.
    if (!m_rule->sendHex() && !m_sendField->text().isEmpty())
        m_sendField->setText(EUtil::hexStr2String(m_sendField->text()));
    refresh();
}

void DlgAutorplItem::toggleReturn()
{
    m_rule->setSendReturn(!m_rule->sendReturn());
    refresh();
}

void DlgAutorplItem::toggleEcho()
{
    m_rule->setSendEcho(!m_rule->sendEcho());
    refresh();
}

void DlgAutorplItem::pickScriptFile()
{
    // The picker's callback can run after the dialog is gone. The QPointer becomes null once the
    // field is deleted, and the write is then skipped.
    QPointer<QLineEdit> field(m_scriptField);
    FilePicker::openFile(this, [field](const QString &path) {
        if (field)
            field->setText(path);
    });
}

void DlgAutorplItem::openBench()
{
    // The rule as it would be stored now, without touching the working rule.
    std::shared_ptr<AutoReply> rule = AutoReply::from(*m_rule);
    rule->setRecvMatch(m_recvField->text());
    rule->setSendStr(m_sendField->text());
    rule->setSendScriptFile(m_scriptField->text());
    // The drop-down label is turned into the copy's match type.
    rule->smatchType(m_selectedLabel);
    rule->setCheck(m_checkEditor->check());
    // The rule is wrapped in a one-rule list under listName, so the workbench files its frames
    // with the owning list.
    auto rules = std::make_shared<AutoReplyList>(listName, QList{rule});
    ShowDialog::withContent(this, {WHBtn::close()}, new DlgScriptBench(rules, listName),
                            tr("脚本工作台"));
}

// The check never refuses: it copies the fields, the label and the check into the working rule and
// then accepts.
std::optional<QString> DlgAutorplItem::_doCheck()
{
    m_rule->setRecvMatch(m_recvField->text());
    m_rule->setSendStr(m_sendField->text());
    m_rule->setSendScriptFile(m_scriptField->text());
    m_rule->smatchType(m_selectedLabel);
    m_rule->setCheck(m_checkEditor->check());
    return std::nullopt;
}
