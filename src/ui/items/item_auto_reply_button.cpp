/*
 * Drives one port entry's auto-reply switch through a single outlined button and a chain of
 * dialogs. refresh() rebuilds the button from options.autoReplyEnable and the list name. onTap
 * either confirms switching off or, through setAutoRply, opens the selector, and the manager too
 * when no list exists. Every change ends in changed(), which refreshes the button and emits
 * autoReplyChanged, and the port list is saved. The event filter installed on each button replaces
 * its tooltip with one that appends the rule figures as they are at the moment it shows.
 */
#include "ui/items/item_auto_reply_button.h"

#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_autorpl_select.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/autoreply/rule_stats.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/mlog.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/show_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

namespace {

// This is built afresh each time it is needed; select() compares the key the dialog returns with
// this key to recognise the manage button.
WHBtn manageButton()
{
    return {QStringLiteral("manage"), QCoreApplication::translate("ItemAutoReplyButton", "管理")};
}

void savePorts()
{
    ErrorCapture::run([] { ComManager::instance().doSave(); });
}

} // namespace

ItemAutoReplyButton::ItemAutoReplyButton(std::shared_ptr<Com> com, QWidget *parent)
    : QWidget(parent), m_com(std::move(com))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void ItemAutoReplyButton::refresh()
{
    const bool on = m_com->options.autoReplyEnable;
    const QString label = on ? tr("应答使能") : tr("应答禁用");
    const QString toolTip =
        on ? tr("自动应答: %1").arg(m_com->autoReplyName().value_or(QString()))
           : tr("未启用应答");
    // If the label and tooltip already match, the existing button is kept; for example, a refresh
    // after a declined confirmation rebuilds nothing. Otherwise a new button is made, because
    // ItemButton::outline picks the colour when it creates the button.
    if (m_button && m_button->label() == label && m_button->toolTip() == toolTip)
        return;
    auto *button = ItemButton::outline(label, on ? MColorType::success : MColorType::error);
    // Each new button gets its own click connection and event filter; the old ones go away with
    // the old button.
    connect(button, &ItemButton::clicked, this, ErrorCapture::guarded([this] { onTap(); }));
    button->setToolTip(toolTip);
    // eventFilter depends on this to catch the ToolTip event of whichever button is current.
    button->installEventFilter(this);
    if (m_button) {
        // The layout hands back the old button's item, which is ours to delete.
        delete layout()->replaceWidget(m_button, button);
        // The old button may be the one whose press is being handled.
        m_button->hide();
        m_button->deleteLater();
    } else {
        layout()->addWidget(button);
    }
    m_button = button;
}

void ItemAutoReplyButton::onTap()
{
    qCDebug(vlTrace) << "onTap";
    if (!m_com->options.autoReplyEnable) {
        setAutoRply();
        return;
    }
    ShowDialog::confirm(this, tr("确定不启用自动应答?"),
                        [this](std::optional<bool> yes) {
                            // A dismissed dialog passes nullopt, which counts as no.
                            if (!yes.value_or(false))
                                return;
                            // The list's name stays for the next time.
                            m_com->options.autoReplyEnable = false;
                            changed();
                            savePorts();
                        });
}

void ItemAutoReplyButton::setAutoRply()
{
    if (!AutoReplyManager::instance().lists.isEmpty()) {
        select(true);
        return;
    }
    // With no list, an alert comes first and then the manager. Whichever key closes the manager,
    // the selector follows, and select() returns at once if there is still no list.
    ShowDialog::alert(this, tr("请先添加自动应答!"), [this] {
        ShowDialog::withContent(this, {WHBtn::ok(), WHBtn::cancel()}, new DlgAutorplManager,
                                QString(), [this](std::optional<QString>) { select(true); });
    });
}

void ItemAutoReplyButton::select(bool withManage)
{
    if (AutoReplyManager::instance().lists.isEmpty())
        return;
    QList<WHBtn> buttons{WHBtn::ok(), WHBtn::cancel()};
    if (withManage)
        buttons.prepend(manageButton());
    // The selector starts on the entry's current list name, or on an empty name when the entry has
    // none.
    auto *dlg = new DlgAutorplSelect(m_com->autoReplyName().value_or(QString()));
    ShowDialog::withContent(this, buttons, dlg, tr("选择自动应答"),
                            [this, dlg](std::optional<QString> key) {
                                // Any other key, such as cancel or a dialog closed without a key,
                                // leaves the entry unchanged.
                                if (key == WHBtn::kOk) {
                                    enableWith(dlg->selected());
                                } else if (key == manageButton().key) {
                                    // After the manager closes, the selector reopens without the
                                    // manage button, so the manager cannot be opened again from
                                    // there.
                                    ShowDialog::withContent(
                                        this, {WHBtn::ok(), WHBtn::cancel()}, new DlgAutorplManager,
                                        tr("自动应答管理"),
                                        [this](std::optional<QString>) { select(false); });
                                }
                            });
}

void ItemAutoReplyButton::enableWith(const QString &name)
{
    // The flag is set before the name so that setAutoReplyName can clear it again.
    m_com->options.autoReplyEnable = true;
    // Switches auto-reply off again when no list has that name.
    m_com->setAutoReplyName(name);
    savePorts();
    changed();
}

void ItemAutoReplyButton::changed()
{
    // refresh runs before the signal, so the button already shows the new state when listeners
    // react.
    refresh();
    emit autoReplyChanged();
}

QString ItemAutoReplyButton::statsText() const
{
    // Without a list object there is nothing to describe, even when the flag is on.
    if (!m_com->options.autoReplyEnable || !m_com->autoReplyList)
        return {};
    return m_com->ruleStats().describe(*m_com->autoReplyList);
}

bool ItemAutoReplyButton::eventFilter(QObject *watched, QEvent *event)
{
    // Only the current button's tooltip event is taken over; everything else gets the default
    // handling.
    if (watched != m_button || event->type() != QEvent::ToolTip)
        return QWidget::eventFilter(watched, event);
    const QString stats = statsText();
    // With no figures, Qt shows the button's plain tooltip.
    if (stats.isEmpty())
        return QWidget::eventFilter(watched, event);
    // Shows the plain tooltip, a new line and the figures; returning true stops Qt from also
    // showing the plain tooltip.
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                       m_button->toolTip() + u'\n' + stats, m_button);
    return true;
}
