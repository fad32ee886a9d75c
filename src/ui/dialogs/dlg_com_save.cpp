#include "ui/dialogs/dlg_com_save.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

    // The placeholders of the template, in four columns.
    auto *help = new QGridLayout();
    const QStringList cells{QStringLiteral("%S - COMx"), QStringLiteral("%Y - 年"),
                            QStringLiteral("%M - 月"),   QStringLiteral("%D - 日"),
                            QStringLiteral("%h - 时"),   QStringLiteral("%m - 分"),
                            QStringLiteral("%s - 秒")};
    for (int i = 0; i < cells.size(); ++i) {
        auto *label = new QLabel(cells.at(i), this);
        MStyles::textStylePrimary(MColor::fontMain(), 13).applyTo(label);
        help->addWidget(label, i / 4, i % 4, Qt::AlignLeft);
    }
    for (int c = 0; c < 4; ++c)
        help->setColumnStretch(c, 1);
    column->addLayout(help);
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
        return QStringLiteral("请输入保存文件");
    fileName = m_field->text();
    return std::nullopt;
}
