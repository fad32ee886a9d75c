/*
 * Builds a column with an algorithm dropdown, a byte-order dropdown and, optionally, two range
 * fields, all editing m_check as a working copy. The dropdowns write into m_check as soon as a
 * choice is made and then call redraw, which refills both lists and enables or disables the rows
 * according to m_check. The range fields are read only when check() is called. algorithmChoices
 * puts "无" first and, when m_check names an algorithm the catalogue lacks, inserts that name right
 * after it so redraw can select it. changed() is emitted for user edits only, never from setCheck.
 */
#include "ui/items/item_check_editor.h"

#include "vl_lib/check/checksum_catalogue.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A range field: whole numbers from 0.
ItemRowTextField *countField(int value, const QString &label, int labelWidth, const QString &unit,
                             QWidget *parent)
{
    ItemRowTextFieldOptions options;
    options.labelWidth = labelWidth;
    if (!unit.isEmpty())
        options.suffix = ItemRowTextField::greySuffix(unit);
    auto *row = new ItemRowTextField(QString::number(value), label, options, parent);
    // The validator limits the field to whole numbers from 0 to 65535. A field left empty still
    // reads as 0 through toInt.
    row->lineEdit()->setValidator(new QIntValidator(0, 65535, row->lineEdit()));
    // A label of its own width keeps a gap before its field.
    row->label()->setContentsMargins(0, 0, 8, 0);
    return row;
}

} // namespace

ItemCheckEditor::ItemCheckEditor(const FrameCheck &check, bool withRange, int labelWidth,
                                 QWidget *parent)
    : QWidget(parent), m_check(check)
{
    setObjectName(QStringLiteral("checkEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_algorithm = new ItemRowDropdown(algorithmChoices(), tr("校验:"), labelWidth, QString(),
                                      kRowHeight, this);
    m_algorithm->dropdown()->setObjectName(QStringLiteral("checkAlgorithm"));
    connect(m_algorithm, &ItemRowDropdown::chosen, this,
            ErrorCapture::guarded([this](const QString &text) {
                // The first choice is "无"; it is stored as an empty algorithm name.
                m_check.algorithm = text == algorithmChoices().first() ? QString() : text;
                redraw();
                emit changed();
            }));
    m_order =
        new ItemRowDropdown(orderChoices(), tr("字节序:"), labelWidth, QString(), kRowHeight, this);
    m_order->dropdown()->setObjectName(QStringLiteral("checkOrder"));
    connect(m_order, &ItemRowDropdown::chosen, this,
            ErrorCapture::guarded([this](const QString &text) {
                // The last entry of orderChoices means big-endian, the same index rule that redraw
                // and summary use.
                m_check.bigEndian = text == orderChoices().last();
                redraw();
                emit changed();
            }));
    column->addWidget(m_algorithm);
    column->addWidget(m_order);
    if (withRange) {
        auto *range = new QHBoxLayout();
        range->setSpacing(12);
        m_from = countField(check.from, tr("从字节:"), labelWidth, QString(), this);
        m_from->lineEdit()->setObjectName(QStringLiteral("checkFrom"));
        m_from->setToolTip(tr("校验覆盖的第一个字节, 帧的第一个字节为 0"));
        m_skipEnd = countField(check.skipEnd, tr("末尾除去:"), -1, tr("字节"), this);
        m_skipEnd->lineEdit()->setObjectName(QStringLiteral("checkSkipEnd"));
        m_skipEnd->setToolTip(tr("帧末尾不计入校验的字节数; 校验值总是附加在帧的最后"));
        for (ItemRowTextField *field : {m_from, m_skipEnd}) {
            // Range edits only emit the signal; the values stay in the fields until check() reads
            // them, and redraw never rewrites them.
            connect(field->lineEdit(), &QLineEdit::textEdited, this, [this] { emit changed(); });
            range->addWidget(field, 1);
        }
        column->addLayout(range);
    }
    // This first redraw selects the starting entries and sets which rows are enabled.
    redraw();
}

QStringList ItemCheckEditor::orderChoices()
{
    return {tr("低字节在前"), tr("高字节在前")};
}

QStringList ItemCheckEditor::algorithmChoices() const
{
    QStringList choices{tr("无")};
    choices += ChecksumCatalogue::names();
    // Example: a check naming an algorithm the catalogue lacks gives "无", then that name, then the
    // catalogue names, so the name can be selected and check() reads it back unchanged.
    if (m_check.isSet() && !choices.contains(m_check.algorithm))
        choices.insert(1, m_check.algorithm);
    return choices;
}

QString ItemCheckEditor::summary(const FrameCheck &check)
{
    if (!check.isSet())
        return tr("无");
    QString text = check.algorithm;
    const Checksum *algo = check.checksum();
    // The order is shown for multi-byte values and also when the catalogue does not know the name.
    // Example: a known one-byte algorithm with from 0 and skipEnd 0 gives just its name.
    if (!algo || algo->bytes() > 1)
        text += QStringLiteral(", ") + orderChoices().at(check.bigEndian ? 1 : 0);
    // The range appears only when it differs from 0 and 0.
    if (check.from != 0 || check.skipEnd != 0)
        text += QStringLiteral(", ") +
                tr("从字节 %1, 末尾除去 %2 字节").arg(check.from).arg(check.skipEnd);
    return text;
}

FrameCheck ItemCheckEditor::check() const
{
    // The lists hold the choice as soon as it is made.
    FrameCheck check = m_check;
    // Starting from m_check keeps any fields these controls do not edit. The algorithm and order
    // are read back from the dropdowns, and the range from the fields when they exist.
    const QString algorithm = m_algorithm->dropdown()->selected();
    check.algorithm = algorithm == algorithmChoices().first() ? QString() : algorithm;
    check.bigEndian = m_order->dropdown()->selected() == orderChoices().last();
    if (m_from) {
        // toInt gives 0 for an empty field.
        check.from = m_from->text().toInt();
        check.skipEnd = m_skipEnd->text().toInt();
    }
    return check;
}

void ItemCheckEditor::setCheck(const FrameCheck &check)
{
    // No changed() here, so loading a check is not reported as a user edit; setText on the fields
    // does not raise textEdited either.
    m_check = check;
    if (m_from) {
        m_from->setText(QString::number(check.from));
        m_skipEnd->setText(QString::number(check.skipEnd));
    }
    redraw();
}

void ItemCheckEditor::redraw()
{
    const QStringList choices = algorithmChoices();
    // The algorithm list is refilled each time because its choices depend on m_check, through the
    // unknown-name entry; an unset check selects "无".
    m_algorithm->dropdown()->setItems(choices,
                                      m_check.isSet() ? m_check.algorithm : choices.first());
    m_order->dropdown()->setItems(orderChoices(), orderChoices().at(m_check.bigEndian ? 1 : 0));
    // The order of a one-byte value is no choice; a name the catalogue does not know keeps it.
    const Checksum *algo = m_check.checksum();
    m_order->setEnabled(m_check.isSet() && (!algo || algo->bytes() > 1));
    // The range fields are inactive while no algorithm is chosen, but they keep their values.
    if (m_from) {
        m_from->setEnabled(m_check.isSet());
        m_skipEnd->setEnabled(m_check.isSet());
    }
}

ItemDropdownButton *ItemCheckEditor::algorithmList() const
{
    return m_algorithm->dropdown();
}

ItemDropdownButton *ItemCheckEditor::orderList() const
{
    return m_order->dropdown();
}

QLineEdit *ItemCheckEditor::fromField() const
{
    // The two range fields are created together, so a null m_from means there is no range.
    return m_from ? m_from->lineEdit() : nullptr;
}

QLineEdit *ItemCheckEditor::skipEndField() const
{
    return m_skipEnd ? m_skipEnd->lineEdit() : nullptr;
}
