#include "ui/dialogs/dlg_com_edit.h"

#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/com_process.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QVBoxLayout>

namespace {

// Puts a value that is not among the choices at their front, so it can be shown and kept.
void includeAtFront(QStringList &choices, const QString &value)
{
    if (!choices.contains(value))
        choices.prepend(value);
}

} // namespace

DlgComEdit::DlgComEdit(std::shared_ptr<Com> entry, QWidget *parent)
    : DlgMine(parent),
      com(std::move(entry)), m_baudChoices{"300",    "600",    "1200",   "2400",  "4800",
                                           "9600",   "14400",  "19200",  "38400", "57600",
                                           "115200", "230400", "460800", "921600"},
      m_dataBitChoices{"8", "7", "6"}, m_stopBitChoices{"1", "2"}, m_parityChoices{"None", "Even",
                                                                                   "Odd"}
{
    const QString gapText = com ? QString::number(com->options.gapTime) : QStringLiteral("50");
    // A failing enumeration is logged and leaves the list empty; the dialog still opens.
    ErrorCapture::run([this] { m_sysComList = ComProcess::availablePorts(); });
    qCDebug(vlTrace).noquote() << "sysComList:" << m_sysComList;
    if (!com) {
        QString proposed = ComManager::instance().findNotUsedCom(m_sysComList);
        if (proposed.isEmpty())
            proposed = m_sysComList.value(0);
        com = std::make_shared<Com>(proposed, ComOptions{}, ComManager::instance().services());
    } else {
        includeAtFront(m_sysComList, com->com());
        includeAtFront(m_baudChoices, QString::number(com->baudrate()));
        includeAtFront(m_dataBitChoices, QString::number(com->databits()));
        includeAtFront(m_stopBitChoices, QString::number(com->stopbits()));
        includeAtFront(m_parityChoices, com->parity());
    }
    buildView();
    _ctrlGapTime->setText(gapText);
}

void DlgComEdit::buildView()
{
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Each choice goes into the entry at once; the drop-downs then show the entry again.
    auto row = [this, column](const QStringList &items, const QString &label,
                              std::function<void(const QString &)> apply) {
        auto *dropdown = new ItemRowDropdown(items, label, kLabelWidth, QString(), 36, this);
        connect(dropdown, &ItemRowDropdown::chosen, this,
                ErrorCapture::guarded([this, apply = std::move(apply)](const QString &text) {
                    apply(text);
                    redraw();
                }));
        column->addWidget(dropdown);
        return dropdown;
    };
    m_portRow = row(m_sysComList, tr("串口:"),
                    [this](const QString &text) { com->setCom(text); });
    m_baudRow = row(m_baudChoices, tr("波特率:"), [this](const QString &text) {
        com->setBaudrate(int(EUtil::stringToInt(text)));
    });
    m_dataBitsRow = row(m_dataBitChoices, tr("数据位:"), [this](const QString &text) {
        com->setDatabits(int(EUtil::stringToInt(text)));
    });
    m_stopBitsRow = row(m_stopBitChoices, tr("停止位:"), [this](const QString &text) {
        com->setStopbits(int(EUtil::stringToInt(text)));
    });
    m_parityRow = row(m_parityChoices, tr("校验位:"),
                      [this](const QString &text) { com->setParity(text); });
    ItemRowTextFieldOptions options;
    options.labelWidth = kLabelWidth;
    options.suffix = ItemRowTextField::greySuffix(QStringLiteral("ms"));
    _ctrlGapTime = new ItemRowTextField(QString(), tr("成帧间隔:"), options, this);
    column->addWidget(_ctrlGapTime);
    column->addStretch(1);
    redraw();
}

void DlgComEdit::redraw()
{
    m_portRow->dropdown()->setItems(m_sysComList, com->com());
    m_baudRow->dropdown()->setItems(m_baudChoices, QString::number(com->baudrate()));
    m_dataBitsRow->dropdown()->setItems(m_dataBitChoices, QString::number(com->databits()));
    m_stopBitsRow->dropdown()->setItems(m_stopBitChoices, QString::number(com->stopbits()));
    m_parityRow->dropdown()->setItems(m_parityChoices, com->parity());
}

std::optional<QString> DlgComEdit::_doCheck()
{
    const qint64 gap = EUtil::stringToInt(_ctrlGapTime->text());
    com->options.gapTime = gap >= kMinGapTime ? int(qMin<qint64>(gap, INT_MAX)) : kMinGapTime;
    return std::nullopt;
}
