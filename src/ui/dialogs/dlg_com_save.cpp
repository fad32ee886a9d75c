/*
 * Builds a fixed-size dialog body with a file-open icon button and a file-name field, followed by
 * the placeholder legend, and checks it on OK. The button goes through FilePicker's save mode and
 * writes the chosen path into the field. _doCheck rejects an empty field and otherwise copies the
 * field's text into the public fileName, so fileName changes only when the check passes.
 */
#include "ui/dialogs/dlg_com_save.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_template_legend.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

DlgComSave::DlgComSave(const QString &fileName, QWidget *parent)
    : DlgMine(parent), fileName(fileName)
{
    setObjectName(QStringLiteral("dlgComSave"));
    setFixedSize(600, 200);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretches before the row and after the legend share the spare height equally, so the
    // content sits vertically centred in the 200-pixel-high dialog.
    column->addStretch(1);

    auto *row = new QHBoxLayout();
    m_fileButton =
        new ItemIconBtn(MIcon{QStringLiteral("assets/file-open.svg"), MColor::main(), 22}, 32, 32);
    connect(m_fileButton, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this] { pickFile(); }));
    m_field = new QLineEdit(fileName, this);
    m_field->setObjectName(QStringLiteral("saveFileName"));
    m_field->setFixedHeight(ItemRowTextField::kFieldHeight);
    MStyles::textStylePrimary().applyTo(m_field);
    MStyles::textFieldDecoration(m_field);
    row->addWidget(m_fileButton);
    row->addWidget(m_field, 1);
    column->addLayout(row);
    column->addSpacing(20);

    column->addWidget(new ItemTemplateLegend(this));
    column->addStretch(1);
}

void DlgComSave::pickFile()
{
    FilePicker::saveFile(this,
                         [this](QString path) { m_field->setText(path.replace(u'\\', u'/')); });
}

std::optional<QString> DlgComSave::_doCheck()
{
    if (m_field->text().isEmpty())
        return tr("请输入保存文件");
    fileName = m_field->text();
    return std::nullopt;
}
