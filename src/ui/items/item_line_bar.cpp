#include "ui/items/item_line_bar.h"

#include "ui/items/item_line_pill.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/com_lines.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

struct InputSpec {
    const char *name;
    const char *meaning;
    bool ComDriver::ModemInputs::*line;
};

constexpr InputSpec kInputs[4] = {
    {"CTS", QT_TRANSLATE_NOOP("ItemLineBar", "清除发送"), &ComDriver::ModemInputs::cts},
    {"DSR", QT_TRANSLATE_NOOP("ItemLineBar", "数据设备就绪"), &ComDriver::ModemInputs::dsr},
    {"DCD", QT_TRANSLATE_NOOP("ItemLineBar", "载波检测"), &ComDriver::ModemInputs::dcd},
    {"RI", QT_TRANSLATE_NOOP("ItemLineBar", "振铃指示"), &ComDriver::ModemInputs::ri},
};

} // namespace

ItemLineBar::ItemLineBar(std::shared_ptr<Com> com, QWidget *parent)
    : QWidget(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("lineBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(3);
    m_dtr = new ItemLinePill(QStringLiteral("DTR"), MColor::main(), true, this);
    m_rts = new ItemLinePill(QStringLiteral("RTS"), MColor::main(), true, this);
    m_break = new ItemLinePill(QStringLiteral("BRK"), QColor::fromRgba(MColor::kWarn), true, this);
    m_break->setIdleColor(QColor::fromRgba(MColor::kWarn));
    m_break->setToolTip(tr("发送 Break 信号 (%1 ms)").arg(ComLines::kBreakMs));
    ComLines &lines = m_com->lines();
    connect(m_dtr, &ItemLinePill::tapped, this,
            ErrorCapture::guarded([this] { m_com->lines().setDtr(!m_com->lines().dtr()); }));
    connect(m_rts, &ItemLinePill::tapped, this,
            ErrorCapture::guarded([this] { m_com->lines().setRts(!m_com->lines().rts()); }));
    connect(m_break, &ItemLinePill::tapped, this,
            ErrorCapture::guarded([this] { m_com->lines().sendBreak(); }));
    for (ItemLinePill *pill : {m_dtr, m_rts, m_break})
        row->addWidget(pill);
    row->addSpacing(8);
    for (int i = 0; i < 4; ++i) {
        m_inputs[i] = new ItemLinePill(QLatin1String(kInputs[i].name),
                                       QColor::fromRgba(MColor::kGreen), false, this);
        m_inputs[i]->setToolTip(QLatin1String(kInputs[i].name) + QStringLiteral(": ") +
                                tr(kInputs[i].meaning));
        row->addWidget(m_inputs[i]);
    }
    m_errors = new QLabel(this);
    m_errors->setObjectName(QStringLiteral("lineErrors"));
    m_errors->setTextFormat(Qt::PlainText);
    row->addSpacing(6);
    row->addWidget(m_errors);
    connect(&lines, &ComLines::changed, this, ErrorCapture::guarded([this] { refresh(); }));
    refresh();
}

void ItemLineBar::refresh()
{
    // As the lines last reported: they come from the port's thread on their own.
    const bool open = m_com->lines().state().open;
    refreshOutputs(open);
    refreshInputs(open);
    refreshErrors();
}

void ItemLineBar::refreshOutputs(bool open)
{
    const ComLines &lines = m_com->lines();
    auto show = [open](ItemLinePill *pill, const QString &name, bool level, bool owned) {
        pill->setLit(open && level);
        pill->setActive(open && !owned);
        if (owned)
            pill->setToolTip(tr("%1 由流控控制").arg(name));
        else if (!open)
            pill->setToolTip(tr("%1 (串口未打开)").arg(name));
        else
            pill->setToolTip(level ? tr("%1: 开, 点击关闭").arg(name)
                                   : tr("%1: 关, 点击打开").arg(name));
    };
    // A line a flow control drives is raised by it while the port is open.
    show(m_dtr, QStringLiteral("DTR"), lines.dtrOwned() || lines.dtr(), lines.dtrOwned());
    show(m_rts, QStringLiteral("RTS"), lines.rtsOwned() || lines.rts(), lines.rtsOwned());
    m_break->setActive(open);
    m_break->setLit(open && lines.isBreaking());
}

void ItemLineBar::refreshInputs(bool open)
{
    const std::optional<ComDriver::ModemInputs> &inputs = m_com->lines().inputs();
    for (int i = 0; i < 4; ++i) {
        m_inputs[i]->setActive(open && inputs);
        m_inputs[i]->setLit(open && inputs && (*inputs).*kInputs[i].line);
    }
}

void ItemLineBar::refreshErrors()
{
    const std::optional<ComDriver::LineErrorCounts> &errors = m_com->lines().errors();
    // Where the driver keeps no counts nothing is shown.
    m_errors->setVisible(errors.has_value());
    if (!errors)
        return;
    const quint64 total =
        errors->frame + errors->parity + errors->overrun + errors->bufferOverrun + errors->brk;
    m_errors->setText(tr("错误 %1").arg(total));
    MStyles::textStylePrimary(total > 0 ? MColor::error() : MColor::info(), 12).applyTo(m_errors);
    m_errors->setToolTip(tr("线路错误(自连接起)\n帧错误: %1\n校验错误: %2\n溢出: %3\n"
                            "缓冲区溢出: %4\nBreak: %5")
                             .arg(errors->frame)
                             .arg(errors->parity)
                             .arg(errors->overrun)
                             .arg(errors->bufferOverrun)
                             .arg(errors->brk));
}
