#include "ui/dialogs/dlg_com_edit.h"

#include "vl_lib/com/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/com_process.h"
#include "vl_lib/com/net_port_name.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QLabel>
#include <QLineEdit>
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
        if (!NetPortName::isNetwork(com->com()))
            includeAtFront(m_sysComList, com->com());
        includeAtFront(m_baudChoices, QString::number(com->baudrate()));
        includeAtFront(m_dataBitChoices, QString::number(com->databits()));
        includeAtFront(m_stopBitChoices, QString::number(com->stopbits()));
        includeAtFront(m_parityChoices, com->parity());
    }
    const bool network = NetPortName::isNetwork(com->com());
    m_serialChoice = network ? m_sysComList.value(0) : com->com();
    buildView();
    _ctrlGapTime->setText(gapText);
    if (network)
        m_networkRow->setText(com->com());
    redraw();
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
    m_portRow = row(m_sysComList, QStringLiteral("串口:"), [this](const QString &text) {
        // A system port chosen: the network name goes.
        m_serialChoice = text;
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
    redraw();
}

void DlgComEdit::networkEdited(const QString &text)
{
    const QString name = text.trimmed();
    com->setCom(name.isEmpty() ? m_serialChoice : name);
    redraw();
}

void DlgComEdit::redraw()
{
    // The line settings mean nothing to raw TCP: shown greyed, out of reach.
    const std::optional<NetPortName> net = NetPortName::parse(com->com());
    const bool raw = net && net->kind == NetPortName::Kind::RawTcp;
    for (ItemRowDropdown *lineRow : {m_baudRow, m_dataBitsRow, m_stopBitsRow, m_parityRow})
        lineRow->setEnabled(!raw);
    if (!NetPortName::isNetwork(com->com()))
        m_networkHint->clear();
    else if (!net)
        m_networkHint->setText(tr("格式: rfc2217://主机:端口 或 tcp://主机:端口"));
    else if (raw)
        m_networkHint->setText(tr("原始 TCP: 数据原样收发, 以下串口参数不适用"));
    else
        m_networkHint->setText(tr("RFC 2217: 以下串口参数经服务器设置到它的串口"));
    m_portRow->dropdown()->setItems(m_sysComList, com->com());
    m_baudRow->dropdown()->setItems(m_baudChoices, QString::number(com->baudrate()));
    m_dataBitsRow->dropdown()->setItems(m_dataBitChoices, QString::number(com->databits()));
    m_stopBitsRow->dropdown()->setItems(m_stopBitChoices, QString::number(com->stopbits()));
    m_parityRow->dropdown()->setItems(m_parityChoices, com->parity());
}

std::optional<QString> DlgComEdit::_doCheck()
{
    const QString typed = m_networkRow->text().trimmed();
    if (!typed.isEmpty()) {
        QString error;
        const std::optional<NetPortName> net = NetPortName::parse(typed, &error);
        if (!net)
            return error;
        com->setCom(net->toString());
    }
    const qint64 gap = EUtil::stringToInt(_ctrlGapTime->text());
    com->options.gapTime = gap >= kMinGapTime ? int(qMin<qint64>(gap, INT_MAX)) : kMinGapTime;
    return std::nullopt;
}
