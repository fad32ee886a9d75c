/*
 * Edits one Com entry through two columns of drop-downs and text fields. The constructor lists the
 * system ports, creates the entry or widens the choice lists to hold its values, builds the view
 * and then shows the entry. Every drop-down is made by addRow: a choice writes into com at once
 * and redraw re-selects all drop-downs from the entry, so the view always follows the entry. A
 * non-empty network field overrides the chosen system port and falls back to m_serialChoice when
 * emptied; _doCheck checks that name and stores the frame gap.
 */
#include "ui/dialogs/dlg_com_edit.h"

#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/driver/serial/com_process.h"
#include "vl_lib/com/driver/net/net_port_name.h"
#include "vl_lib/com/driver/serial/serial_devices.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Puts a value that is not among the choices at their front, so it can be shown and kept.
void includeAtFront(QStringList &choices, const QString &value)
{
    // For example, a saved baud rate of 250000 is not in m_baudChoices and becomes its first item.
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
    // Read before com may be replaced below; a new entry shows 50 in the field.
    const QString gapText = com ? QString::number(com->options.gapTime) : QStringLiteral("50");
    // Must run first: findNotUsedCom and the fallback choose from m_sysComList.
    listSystemPorts();
    if (!com) {
        QString proposed = ComManager::instance().findNotUsedCom(m_sysComList);
        // When every port is in use, the first system port is taken; with no system ports,
        // value(0) leaves the name empty.
        if (proposed.isEmpty())
            proposed = m_sysComList.value(0);
        com = std::make_shared<Com>(proposed, ComOptions{}, ComManager::instance().services());
    } else {
        // Network names are kept out of the port list; they are shown in the network field
        // instead.
        if (!NetPortName::isNetwork(com->com()) && !m_sysComList.contains(com->com())) {
            // A port that is not plugged in now stays selectable.
            m_sysComList.prepend(com->com());
            // Prepended in step with m_sysComList so both lists stay aligned index by index, which
            // setItemTexts relies on.
            m_sysComTexts.prepend(SerialPortInfo::shortName(com->com()) + QStringLiteral("  ") +
                                  tr("未接入"));
        }
        includeAtFront(m_baudChoices, QString::number(com->baudrate()));
        includeAtFront(m_dataBitChoices, QString::number(com->databits()));
        includeAtFront(m_stopBitChoices, QString::number(com->stopbits()));
        includeAtFront(m_parityChoices, com->parity());
    }
    const bool network = NetPortName::isNetwork(com->com());
    // For a network entry, the first system port is the fallback that emptying the network field
    // switches to.
    m_serialChoice = network ? m_sysComList.value(0) : com->com();
    // The rows exist only after buildView, so the gap and network texts are set after it.
    buildView();
    _ctrlGapTime->setText(gapText);
    if (network)
        m_networkRow->setText(com->com());
    // Runs again after the network field is filled, so the hint matches the entry's name.
    redraw();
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
    // Copies the whole line settings, changes one field and writes the struct back through
    // setLine, so each choice changes only its own field.
    auto setLine = [this](auto change) {
        LineSettings line = com->options.line;
        change(line);
        com->setLine(line);
    };
    m_flowRow = addRow(column, flowChoices(), tr("流控:"), [setLine](const QString &text) {
        // An unknown text gives -1, which qMax clamps to 0, the first flow choice.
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
    addTextRows(column);
    m_dtrRow->setToolTip(tr("连接时 DTR 的电平"));
    m_rtsRow->setToolTip(tr("连接时 RTS 的电平"));
    m_reconnectRow->setToolTip(tr("设备拔出后等待它重新接入并自动重新打开"));
    column->addStretch(1);
    return column;
}

QStringList DlgComEdit::encodingChoices()
{
    QStringList labels;
    for (TextEncoding::Kind kind : TextEncoding::all())
        labels.append(TextEncoding::label(kind));
    return labels;
}

QStringList DlgComEdit::stripChoices()
{
    return {tr("保留"), tr("去掉")};
}

void DlgComEdit::addTextRows(QLayout *column)
{
    const QString on = switchChoices().first();
    m_encodingRow = addRow(column, encodingChoices(), tr("文本编码:"), [this](const QString &text) {
        const auto index = encodingChoices().indexOf(text);
        // Same clamp: an unknown label falls back to the first encoding.
        com->options.encoding = TextEncoding::Kind(qMax<qsizetype>(index, 0));
    });
    m_ansiRow = addRow(column, switchChoices(), tr("ANSI 颜色:"),
                       [this, on](const QString &text) { com->options.ansi = text == on; });
    m_ctrlRow = addRow(column, switchChoices(), tr("控制字符:"),
                       [this, on](const QString &text) { com->options.ctrlVisible = text == on; });
    m_ansiStripRow = addRow(column, stripChoices(), tr("记录 ANSI:"), [this](const QString &text) {
        // The last choice is "去掉", so true means escape sequences are stripped; redraw maps true
        // back to index 1.
        com->options.ansiStrip = text == stripChoices().last();
    });
    m_encodingRow->setToolTip(tr("收发文本的编码: 字节 (每字节一个字符), UTF-8 或 GB18030"));
    m_ansiRow->setToolTip(tr("按 ANSI 转义序列显示颜色和粗体等"));
    m_ctrlRow->setToolTip(tr("把控制字符显示为符号, 如 ␂"));
    m_ansiStripRow->setToolTip(tr("接收文件里保留或去掉 ANSI 转义序列"));
}

void DlgComEdit::buildView()
{
    // 300 + 20 + 240 gives a total width of 560 for the two columns.
    setFixedSize(kWidth + kColumnGap + kLineColumnWidth, kHeight);
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(kColumnGap);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The stretch factors split extra width between the columns 300 to 240.
    columns->addLayout(column, kWidth);
    auto row = [this, column](const QStringList &items, const QString &label,
                              std::function<void(const QString &)> apply) {
        return addRow(column, items, label, std::move(apply));
    };
    // The lambda uses m_networkRow, which is created further down; that works because it runs only
    // on a user choice, after buildView has finished.
    m_portRow = row(m_sysComList, tr("串口:"), [this](const QString &text) {
        // A system port chosen: the network name goes.
        m_serialChoice = text;
        // Clearing the field from code does not emit textEdited, so networkEdited does not run
        // again.
        m_networkRow->setText(QString());
        com->setCom(text);
    });
    ItemRowTextFieldOptions netOptions;
    netOptions.labelWidth = kLabelWidth;
    m_networkRow = new ItemRowTextField(QString(), tr("网络端口:"), netOptions, this);
    m_networkRow->lineEdit()->setPlaceholderText(tr("rfc2217://主机:端口 或 tcp://主机:端口"));
    connect(m_networkRow->lineEdit(), &QLineEdit::textEdited, this,
            ErrorCapture::guarded([this](const QString &text) { networkEdited(text); }));
    column->addWidget(m_networkRow);
    m_networkHint = new QLabel(this);
    m_networkHint->setObjectName(QStringLiteral("networkHint"));
    m_networkHint->setWordWrap(true);
    m_networkHint->setContentsMargins(kLabelWidth, 0, 0, 0);
    MStyles::textStylePrimary(MColor::info(), 12).applyTo(m_networkHint);
    column->addWidget(m_networkHint);
    m_baudRow = row(m_baudChoices, tr("波特率:"), [this](const QString &text) {
        // stringToInt yields a qint64, narrowed to int for the setter.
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
    columns->addLayout(buildLineColumn(), kLineColumnWidth);
    // Replaces the shown texts with the device descriptions while the stored items stay the plain
    // port names.
    m_portRow->dropdown()->setItemTexts(m_sysComTexts);
    redraw();
}

void DlgComEdit::networkEdited(const QString &text)
{
    const QString name = text.trimmed();
    // Any non-empty text becomes the port at once, even a malformed one; it is checked only in
    // _doCheck.
    com->setCom(name.isEmpty() ? m_serialChoice : name);
    redraw();
}

void DlgComEdit::redraw()
{
    // The line settings mean nothing to raw TCP: shown greyed, out of reach.
    const std::optional<NetPortName> net = NetPortName::parse(com->com());
    // Only a name that parses as raw TCP counts; a malformed network name leaves every row
    // enabled.
    const bool raw = net && net->kind == NetPortName::Kind::RawTcp;
    // Reconnect and the text rows stay enabled for raw TCP.
    for (ItemRowDropdown *lineRow : {m_baudRow, m_dataBitsRow, m_stopBitsRow, m_parityRow,
                                     m_flowRow, m_dtrRow, m_rtsRow})
        lineRow->setEnabled(!raw);
    if (!NetPortName::isNetwork(com->com()))
        m_networkHint->clear();
    else if (!net)
        m_networkHint->setText(tr("格式: rfc2217://主机:端口 或 tcp://主机:端口"));
    else if (raw)
        m_networkHint->setText(tr("原始 TCP: 数据原样收发, 以下串口参数不适用"));
    else
        m_networkHint->setText(tr("RFC 2217: 以下串口参数经服务器设置到它的串口"));
    // Called on every redraw with the entry's current values, so a choice rejected or changed by a
    // setter shows its real result.
    m_portRow->dropdown()->setItems(m_sysComList, com->com());
    m_baudRow->dropdown()->setItems(m_baudChoices, QString::number(com->baudrate()));
    m_dataBitsRow->dropdown()->setItems(m_dataBitChoices, QString::number(com->databits()));
    m_stopBitsRow->dropdown()->setItems(m_stopBitChoices, QString::number(com->stopbits()));
    m_parityRow->dropdown()->setItems(m_parityChoices, com->parity());
    const LineSettings &line = com->options.line;
    const QStringList switches = switchChoices();
    // value() returns an empty text when the flow value lies outside the list, so nothing is
    // selected instead of failing.
    m_flowRow->dropdown()->setItems(flowChoices(), flowChoices().value(int(line.flow)));
    m_dtrRow->dropdown()->setItems(switches, switches.at(line.dtr ? 0 : 1));
    m_rtsRow->dropdown()->setItems(switches, switches.at(line.rts ? 0 : 1));
    m_reconnectRow->dropdown()->setItems(switches, switches.at(com->options.reconnect ? 0 : 1));
    m_encodingRow->dropdown()->setItems(encodingChoices(),
                                        encodingChoices().value(int(com->options.encoding)));
    m_ansiRow->dropdown()->setItems(switches, switches.at(com->options.ansi ? 0 : 1));
    m_ctrlRow->dropdown()->setItems(switches, switches.at(com->options.ctrlVisible ? 0 : 1));
    m_ansiStripRow->dropdown()->setItems(stripChoices(),
                                         stripChoices().at(com->options.ansiStrip ? 1 : 0));
}

std::optional<QString> DlgComEdit::_doCheck()
{
    const QString typed = m_networkRow->text().trimmed();
    if (!typed.isEmpty()) {
        QString error;
        // A returned error refuses OK, and its text is what the user is shown.
        const std::optional<NetPortName> net = NetPortName::parse(typed, &error);
        if (!net)
            return error;
        // The entry keeps the name as the parser renders it, not the raw typed text.
        com->setCom(net->toString());
    }
    const qint64 gap = EUtil::stringToInt(_ctrlGapTime->text());
    // For example, "5" becomes 10, while 3000000000 is capped at INT_MAX before narrowing.
    com->options.gapTime = gap >= kMinGapTime ? int(qMin<qint64>(gap, INT_MAX)) : kMinGapTime;
    return std::nullopt;
}
