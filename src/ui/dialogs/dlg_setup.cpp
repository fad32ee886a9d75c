/*
 * Builds the settings dialog: two template rows, each with a trailing icon button that fills that
 * row from FilePicker's save mode, the placeholder legend, and a language dropdown with a note
 * beside it. The constructor's arguments go into the m_ fields and seed the controls. _doCheck
 * never rejects; it only copies both texts and the language choice back into those fields, which
 * the getters return.
 */
#include "ui/dialogs/dlg_setup.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "ui/items/item_template_legend.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DlgSetup::DlgSetup(const QString &fileLog, const QString &fileJsLog, bool english,
                   QWidget *parent)
    : DlgMine(parent), m_fileLog(fileLog), m_fileJsLog(fileJsLog), m_english(english)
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
    column->addWidget(languageLine());
    column->addStretch(1);
}

QStringList DlgSetup::languages()
{
    return {QStringLiteral("中文"), QStringLiteral("English")};
}

QWidget *DlgSetup::languageLine()
{
    auto *line = new QWidget();
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QStringList choices = languages();
    m_languageRow = new ItemRowDropdown(choices, tr("界面语言"), kLabelWidth,
                                        choices.value(m_english ? 1 : 0), kLanguageHeight);
    m_languageRow->setFixedWidth(kLabelWidth + kLanguageWidth);
    m_languageNote = new QLabel(tr("下次启动时生效"));
    MStyles::textStylePrimary(MColor::info(), 13).applyTo(m_languageNote);
    row->addWidget(m_languageRow);
    row->addWidget(m_languageNote);
    row->addStretch(1);
    return line;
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
    // English is detected by comparing the selected text with entry 1 of languages(), so any other
    // selection counts as not English.
    m_english = m_languageRow->dropdown()->selected() == languages().value(1);
    return std::nullopt;
}
