#include "ui/dialogs/dlg_setup.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_styles.h"

#include <QGridLayout>
#include <QLabel>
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
    _ctrlLogFile = templateRow(fileLog, QStringLiteral("数据记录文件名"), m_logButton);
    column->addWidget(_ctrlLogFile);
    _ctrlJsLogFile = templateRow(fileJsLog, QStringLiteral("JS脚本记录文件名"), m_jsLogButton);
    column->addWidget(_ctrlJsLogFile);
    column->addWidget(legendView());
    column->addStretch(1);
}

QList<QStringList> DlgSetup::legend()
{
    return {
        {QStringLiteral("%S - COMx"), QStringLiteral("%h - 时")},
        {QStringLiteral("%Y - 年"), QStringLiteral("%m - 分")},
        {QStringLiteral("%M - 月"), QStringLiteral("%s - 秒")},
        {QStringLiteral("%D - 日")},
    };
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

QWidget *DlgSetup::legendView()
{
    auto *view = new QWidget();
    auto *grid = new QGridLayout(view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    const QList<QStringList> columns = legend();
    for (int col = 0; col < columns.size(); ++col) {
        grid->setColumnStretch(col, 1);
        for (int line = 0; line < columns.at(col).size(); ++line) {
            auto *label = new QLabel(columns.at(col).at(line));
            label->setTextFormat(Qt::PlainText);
            MStyles::textStyleSecondary().applyTo(label);
            grid->addWidget(label, line, col, Qt::AlignHCenter);
        }
    }
    return view;
}

std::optional<QString> DlgSetup::_doCheck()
{
    m_fileLog = _ctrlLogFile->text();
    m_fileJsLog = _ctrlJsLogFile->text();
    return std::nullopt;
}
