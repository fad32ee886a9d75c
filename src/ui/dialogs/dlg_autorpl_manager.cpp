/*
 * Shows every stored auto-reply list as a card and opens the list editor on a copy of one list or
 * on a new list. editAutoReply builds the working copy and the button row, and the editor's close
 * callback sends OK to takeWorkingList and delete to askDelete. Both of those store changes
 * through AutoReplyManager and then call saveLists. Every close path ends in refreshCards, so the
 * cards and m_editButtons are always rebuilt from the manager's lists, in their order.
 */
#include "ui/dialogs/dlg_autorpl_manager.h"

#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_card.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

DlgAutorplManager::DlgAutorplManager(QWidget *parent) : DlgMine(parent)
{
    setObjectName(QStringLiteral("dlgAutorplManager"));
    setFixedSize(kWidth, kHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cards = new QWidget();
    m_cardLayout = new QVBoxLayout(cards);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    scroll->setWidget(cards);
    MStyles::seeThrough(scroll);
    column->addWidget(scroll, 1);

    m_add = ItemButton::elevation(tr("添加自动应答"));
    // A null list makes editAutoReply start from an empty list and leave out the delete button.
    connect(m_add, &ItemButton::clicked, this,
            ErrorCapture::guarded([this] { editAutoReply(nullptr); }));
    m_add->setFixedSize(200, 32);
    column->addWidget(m_add, 0, Qt::AlignHCenter);
    // Needs m_cardLayout, so it can only run after the card column has been built above.
    refreshCards();
}

void DlgAutorplManager::saveLists()
{
    ErrorCapture::run([] { AutoReplyManager::instance().doSave(); });
}

void DlgAutorplManager::refreshCards()
{
    // Cleared before the cards are deleted, so no pointer to a deleted button outlives its card;
    // listCard refills it in list order.
    m_editButtons.clear();
    // takeAt(0) until null removes every item, including the stretch added last time; deleting a
    // card's widget also deletes the edit button inside it.
    while (QLayoutItem *item = m_cardLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &list : AutoReplyManager::instance().lists)
        m_cardLayout->addWidget(listCard(list));
    m_cardLayout->addStretch(1);
}

QWidget *DlgAutorplManager::listCard(const std::shared_ptr<AutoReplyList> &list)
{
    auto *row = new QWidget();
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 0, 0);
    auto *caption = new QLabel(tr("名称:"));
    MStyles::textStylePrimary().applyTo(caption);
    auto *name = new QLabel(list->name);
    // Plain text, so a list name is shown exactly as typed and never as markup.
    name->setTextFormat(Qt::PlainText);
    MStyles::textStylePrimary(MColor::fontMain(), 14, 700).applyTo(name);
    auto *edit =
        new ItemIconBtn(MIcon{QStringLiteral("assets/edit_note.svg"), MColor::main(), 22}, 32, 32);
    connect(edit, &ItemIconBtn::tapped, this,
            ErrorCapture::guarded([this, list] { editAutoReply(list); }));
    m_editButtons.append(edit);
    line->addWidget(caption);
    line->addWidget(name, 1);
    line->addWidget(edit);

    ItemCardOptions options;
    options.elevation = 1;
    options.radius = 4;
    return new ItemCard(row, options);
}

void DlgAutorplManager::editAutoReply(const std::shared_ptr<AutoReplyList> &list)
{
    std::shared_ptr<AutoReplyList> working =
        list ? AutoReplyList::from(*list) : std::make_shared<AutoReplyList>();
    QList<WHBtn> buttons{WHBtn::ok(), WHBtn::cancel()};
    if (list)
        buttons.prepend(WHBtn::del());
    auto *dlg = new DlgAutorplList(working);
    ShowDialog::withContent(this, buttons, dlg, tr("自动应答列表编辑"),
                            [this, list, working, dlg](std::optional<QString> key) {
                                // key is empty when the dialog closes without a button, which
                                // matches neither branch and only refreshes.
                                if (key == WHBtn::kOk)
                                    takeWorkingList(list, working, dlg->name());
                                else if (key == WHBtn::kDelete && list)
                                    askDelete(list);
                                // Runs on every close, cancel included, so a deletion confirmed
                                // later refreshes again in askDelete.
                                refreshCards();
                            });
}

void DlgAutorplManager::takeWorkingList(const std::shared_ptr<AutoReplyList> &stored,
                                        const std::shared_ptr<AutoReplyList> &working,
                                        const QString &name)
{
    working->name = name;
    // A list without rules is neither added nor changed.
    if (name.isEmpty() || working->autoReply.isEmpty())
        return;
    if (!stored) {
        // A returned message means the manager refused the list; it is shown and the save is
        // skipped.
        if (const std::optional<QString> message = AutoReplyManager::instance().add(working)) {
            ShowDialog::alert(this, *message);
            return;
        }
    } else {
        // In place: port entries holding this list answer with the new rules at once.
        stored->copy(*working);
    }
    saveLists();
}

void DlgAutorplManager::askDelete(const std::shared_ptr<AutoReplyList> &stored)
{
    const QString message =
        tr("确定删除自动应答: %1 吗?").arg(stored->name);
    ShowDialog::confirm(this, message, [this, stored](std::optional<bool> yes) {
        // A confirm dismissed without an answer comes as empty and counts as no.
        if (yes.value_or(false)) {
            // This very list: names may repeat after a rename, and the first list of
            // that name need not be the one that was opened.
            AutoReplyManager::instance().lists.removeOne(stored);
            saveLists();
        }
        refreshCards();
    });
}
