#include "ui/dialogs/dlg_setup.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_template_legend.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_styles.h"

#include <QPointer>
#include <QVBoxLayout>

DlgSetup::DlgSetup(const QString &fileLog, const QString &fileJsLog, QWidget *parent)
    : DlgMine(parent), m_fileLog(fileLog), m_fileJsLog(fileJsLog)
{
    setObjectName(QStringLiteral("dlgSetup"));
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addStretch(1);
    _ctrlLogFile = templateRow(fileLog, tr("数据记录文件名"), m_logButton);
    column->addWidget(_ctrlLogFile);
    _ctrlJsLogFile = templateRow(fileJsLog, tr("JS脚本记录文件名"), m_jsLogButton);
    column->addWidget(_ctrlJsLogFile);
    column->addWidget(new ItemTemplateLegend());
    column->addStretch(1);
}

QList<QStringList> DlgSetup::legend()
{
    return ItemTemplateLegend::columns();
}

ItemRowTextField *DlgSetup::templateRow(const QString &text, const QString &label,
                                        ItemIconBtn *&button)
{
    button = new ItemIconBtn(
        MIcon{QStringLiteral("assets/file-open.svg"), MColor::fontNormal(), 16}, 22, 22);
    ItemRowTextFieldOptions options;
    options.labelWidth = kLabelWidth;
    options.suffixAction = button;
    auto *row = new ItemRowTextField(text, label, options);
    // The chosen path replaces the whole template of this row only.
    QPointer<ItemRowTextField> target(row);
    auto pick = [this, target] {
        FilePicker::saveFile(this, [target](const QString &path) {
            if (target)
                target->setText(path);
        });
    };
    connect(button, &ItemIconBtn::tapped, this, ErrorCapture::guarded(pick));
    return row;
}

std::optional<QString> DlgSetup::_doCheck()
{
    m_fileLog = _ctrlLogFile->text();
    m_fileJsLog = _ctrlJsLogFile->text();
    return std::nullopt;
}
