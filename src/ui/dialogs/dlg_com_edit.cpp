#include "ui/dialogs/dlg_com_edit.h"

#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/serial_devices.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"

#include <QHBoxLayout>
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
    listSystemPorts();
    if (!com) {
        QString proposed = ComManager::instance().findNotUsedCom(m_sysComList);
        if (proposed.isEmpty())
            proposed = m_sysComList.value(0);
        com = std::make_shared<Com>(proposed, ComOptions{}, ComManager::instance().services());
    } else {
        if (!m_sysComList.contains(com->com())) {
            // A port that is not plugged in now stays selectable.
            m_sysComList.prepend(com->com());
            m_sysComTexts.prepend(SerialPortInfo::shortName(com->com()) + QStringLiteral("  ") +
                                  tr("未接入"));
        }
        includeAtFront(m_baudChoices, QString::number(com->baudrate()));
        includeAtFront(m_dataBitChoices, QString::number(com->databits()));
        includeAtFront(m_stopBitChoices, QString::number(com->stopbits()));
        includeAtFront(m_parityChoices, com->parity());
    }
    buildView();
    _ctrlGapTime->setText(gapText);
}

void DlgComEdit::listSystemPorts()
{
    // A failing enumeration is logged and leaves the list empty; the dialog still opens.
    // The list is taken once: a port that goes away meanwhile is not offered next time.
    ErrorCapture::run([this] {
        for (const SerialPortInfo &port : SerialDevices::list()) {
            m_sysComList.append(port.name);
            m_sysComTexts.append(port.displayText());
        }
    });
    qCDebug(vlTrace).noquote() << "sysComList:" << m_sysComList;
}

QStringList DlgComEdit::flowChoices()
{
    return {tr("无"), QStringLiteral("RTS/CTS"), QStringLiteral("XON/XOFF"),
            QStringLiteral("DTR/DSR")};
}

QStringList DlgComEdit::switchChoices()
{
    return {tr("开"), tr("关")};
}

ItemRowDropdown *DlgComEdit::addRow(QLayout *column, const QStringList &items,
                                    const QString &label,
                                    std::function<void(const QString &)> apply)
{
    // Each choice goes into the entry at once; the drop-downs then show the entry again.
    auto *dropdown = new ItemRowDropdown(items, label, kLabelWidth, QString(), 36, this);
    connect(dropdown, &ItemRowDropdown::chosen, this,
            ErrorCapture::guarded([this, apply = std::move(apply)](const QString &text) {
                apply(text);
                redraw();
            }));
    column->addWidget(dropdown);
    return dropdown;
}

QLayout *DlgComEdit::buildLineColumn()
{
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString on = switchChoices().first();
    auto setLine = [this](auto change) {
        LineSettings line = com->options.line;
        change(line);
        com->setLine(line);
    };
    m_flowRow = addRow(column, flowChoices(), tr("流控:"), [setLine](const QString &text) {
        const auto index = flowChoices().indexOf(text);
        setLine([&](LineSettings &line) { line.flow = FlowControl(qMax<qsizetype>(index, 0)); });
    });
    m_dtrRow = addRow(column, switchChoices(), QStringLiteral("DTR:"),
                      [setLine, on](const QString &text) {
                          setLine([&](LineSettings &line) { line.dtr = text == on; });
                      });
    m_rtsRow = addRow(column, switchChoices(), QStringLiteral("RTS:"),
                      [setLine, on](const QString &text) {
                          setLine([&](LineSettings &line) { line.rts = text == on; });
                      });
    m_reconnectRow = addRow(column, switchChoices(), tr("断线重连:"),
                            [this, on](const QString &text) { com->options.reconnect = text == on; });
    m_dtrRow->setToolTip(tr("连接时 DTR 的电平"));
    m_rtsRow->setToolTip(tr("连接时 RTS 的电平"));
    m_reconnectRow->setToolTip(tr("设备拔出后等待它重新接入并自动重新打开"));
    column->addStretch(1);
    return column;
}

void DlgComEdit::buildView()
{
    setFixedSize(kWidth + kColumnGap + kLineColumnWidth, kHeight);
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(kColumnGap);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    columns->addLayout(column, kWidth);
    auto row = [this, column](const QStringList &items, const QString &label,
                              std::function<void(const QString &)> apply) {
        return addRow(column, items, label, std::move(apply));
    };
    m_portRow = row(m_sysComList, QStringLiteral("串口:"),
                    [this](const QString &text) { com->setCom(text); });
    m_baudRow = row(m_baudChoices, QStringLiteral("波特率:"), [this](const QString &text) {
        com->setBaudrate(int(EUtil::stringToInt(text)));
    });
    m_dataBitsRow = row(m_dataBitChoices, QStringLiteral("数据位:"), [this](const QString &text) {
        com->setDatabits(int(EUtil::stringToInt(text)));
    });
    m_stopBitsRow = row(m_stopBitChoices, QStringLiteral("停止位:"), [this](const QString &text) {
        com->setStopbits(int(EUtil::stringToInt(text)));
    });
    m_parityRow = row(m_parityChoices, QStringLiteral("校验位:"),
                      [this](const QString &text) { com->setParity(text); });
    ItemRowTextFieldOptions options;
    options.labelWidth = kLabelWidth;
    options.suffix = ItemRowTextField::greySuffix(QStringLiteral("ms"));
    _ctrlGapTime = new ItemRowTextField(QString(), QStringLiteral("成帧间隔:"), options, this);
    column->addWidget(_ctrlGapTime);
    column->addStretch(1);
    columns->addLayout(buildLineColumn(), kLineColumnWidth);
    m_portRow->dropdown()->setItemTexts(m_sysComTexts);
    redraw();
}

void DlgComEdit::redraw()
{
    m_portRow->dropdown()->setItems(m_sysComList, com->com());
    m_baudRow->dropdown()->setItems(m_baudChoices, QString::number(com->baudrate()));
    m_dataBitsRow->dropdown()->setItems(m_dataBitChoices, QString::number(com->databits()));
    m_stopBitsRow->dropdown()->setItems(m_stopBitChoices, QString::number(com->stopbits()));
    m_parityRow->dropdown()->setItems(m_parityChoices, com->parity());
    const LineSettings &line = com->options.line;
    const QStringList switches = switchChoices();
    m_flowRow->dropdown()->setItems(flowChoices(), flowChoices().value(int(line.flow)));
    m_dtrRow->dropdown()->setItems(switches, switches.at(line.dtr ? 0 : 1));
    m_rtsRow->dropdown()->setItems(switches, switches.at(line.rts ? 0 : 1));
    m_reconnectRow->dropdown()->setItems(switches, switches.at(com->options.reconnect ? 0 : 1));
}

std::optional<QString> DlgComEdit::_doCheck()
{
    const qint64 gap = EUtil::stringToInt(_ctrlGapTime->text());
    com->options.gapTime = gap >= kMinGapTime ? int(qMin<qint64>(gap, INT_MAX)) : kMinGapTime;
    return std::nullopt;
}
