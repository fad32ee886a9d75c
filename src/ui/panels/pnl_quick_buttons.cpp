#include "ui/panels/pnl_quick_buttons.h"

#include "ui/dialogs/dlg_quickcmd_edit.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/quick_cmd_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace {

// The face of one quick button: the caption centred on one line, faded out at the right
// edge when it is too long.
class QuickButtonFace : public QWidget {
public:
    QuickButtonFace(std::shared_ptr<QuickCmd> cmd, const PnlQuickButtons *owner, int index)
        : m_cmd(std::move(cmd)), m_owner(owner), m_index(index)
    {
        setFixedSize(PnlQuickButtons::kButtonWidth, PnlQuickButtons::kButtonHeight);
        setToolTip(m_cmd->name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hovered = m_owner->hoverQuickIndex() == m_index;
        const QString &name = m_cmd->name;
        QColor fill;
        QColor ink;
        if (m_cmd->enable) {
            fill = MColor::main();
            if (!hovered)
                fill.setAlpha(200);
            ink = Qt::white;
        } else {
            fill = QColor(0, 0, 0, hovered ? 66 : 31); // black at 26 % / 12 %
            ink = QColor(0, 0, 0, 138);                // black at 54 %
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const qreal radius = std::min<qreal>(20, height() / 2.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);

        const QFont font = MStyles::textStyleSecondary().font();
        painter.setFont(font);
        const QRectF inner = QRectF(rect()).adjusted(8, 0, -8, 0);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(name);
        if (textWidth <= inner.width()) {
            painter.setPen(ink);
            painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, name);
            return;
        }
        QLinearGradient fade(inner.right() - 14, 0, inner.right(), 0);
        fade.setColorAt(0, ink);
        QColor clear = ink;
        clear.setAlpha(0);
        fade.setColorAt(1, clear);
        painter.setPen(QPen(QBrush(fade), 1));
        painter.setClipRect(inner);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }

private:
    std::shared_ptr<QuickCmd> m_cmd;
    const PnlQuickButtons *m_owner;
    int m_index;
};

} // namespace

PnlQuickButtons::PnlQuickButtons(std::shared_ptr<Com> com, QWidget *parent)
    : QScrollArea(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("quickButtons"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(kRowHeight + horizontalScrollBar()->sizeHint().height());
    m_row = new QWidget();
    m_rowLayout = new QHBoxLayout(m_row);
    const int pad = (kRowHeight - kButtonHeight) / 2;
    m_rowLayout->setContentsMargins(0, pad, 0, kRowHeight - kButtonHeight - pad);
    m_rowLayout->setSpacing(kGap);
    setWidget(m_row);
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    showQuickButtonList();
}

void PnlQuickButtons::showQuickButtonList()
{
    for (ItemMouseRegion *button : std::as_const(m_buttons))
        delete button;
    m_buttons.clear();
    m_hoverQuickIndex = -1;
    const QList<std::shared_ptr<QuickCmd>> cmds = QuickCmdManager::instance().cmds;
    for (int i = 0; i < cmds.size(); ++i) {
        const std::shared_ptr<QuickCmd> cmd = cmds.at(i);
        auto *face = new QuickButtonFace(cmd, this, i);
        ItemMouseRegionOptions options;
        options.secondaryTap = true;
        auto *button = new ItemMouseRegion(face, options);
        connect(button, &ItemMouseRegion::tapped, this,
                ErrorCapture::guarded([this, cmd] { tapQuickCmd(cmd); }));
        connect(button, &ItemMouseRegion::secondaryTapped, this,
                ErrorCapture::guarded([this, cmd] { editQuickCmd(cmd); }));
        connect(button, &ItemMouseRegion::hovered, this,
                [this, i](bool inside) { setHover(i, inside); });
        m_rowLayout->addWidget(button);
        m_buttons.append(button);
    }
    m_row->setFixedSize(int(cmds.size()) * (kButtonWidth + kGap), kRowHeight);
}

void PnlQuickButtons::setHover(int index, bool inside)
{
    const int next = inside ? index : (m_hoverQuickIndex == index ? -1 : m_hoverQuickIndex);
    if (next == m_hoverQuickIndex)
        return;
    m_hoverQuickIndex = next;
    for (ItemMouseRegion *button : std::as_const(m_buttons))
        button->child()->update();
}

void PnlQuickButtons::tapQuickCmd(const std::shared_ptr<QuickCmd> &cmd)
{
    if (!cmd->enable) {
        editQuickCmd(cmd);
        return;
    }
    if (!m_com->isConnected()) {
        ShowDialog::alert(this, tr("请先连接串口!"));
        return;
    }
    // In the entry's encoding and with its line ending, like the send box, and with its check.
    m_com->doSendText(cmd->sendStr, cmd->isHex, cmd->addReturn, cmd->check);
}

void PnlQuickButtons::editQuickCmd(const std::shared_ptr<QuickCmd> &cmd)
{
    auto *dlg =
        new DlgQuickCmdEdit(cmd->name, cmd->sendStr, cmd->isHex, cmd->addReturn, cmd->check);
    QList<WHBtn> buttons{WHBtn::ok(), WHBtn::cancel()};
    if (cmd->enable)
        buttons.prepend(WHBtn::del());
    auto save = [] { ErrorCapture::run([] { QuickCmdManager::instance().doSave(); }); };
    ShowDialog::withContent(
        this, buttons, dlg, tr("快捷发送编辑"),
        [this, dlg, cmd, save](std::optional<QString> key) {
            if (key == WHBtn::kOk) {
                cmd->copy(QuickCmd(true, dlg->name, dlg->sendStr, dlg->isHex, dlg->addReturn,
                                   dlg->check));
                showQuickButtonList();
                save();
            } else if (key == WHBtn::kDelete) {
                ShowDialog::confirm(this, tr("确定删除快捷发送吗?"),
                                    [this, cmd, save](std::optional<bool> yes) {
                                        if (yes != true)
                                            return;
                                        cmd->reset();
                                        showQuickButtonList();
                                        save();
                                    });
            }
        });
}
