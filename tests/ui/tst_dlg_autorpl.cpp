// The auto-reply manager, the list editor and the selector: creating, editing, renaming
// and deleting lists through the dialogs, what is stored in autoReply.jsn, and the
// selector's initial value.

#include "support/log_capture.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_autorpl_item.h"
#include "ui/dialogs/dlg_autorpl_list.h"
#include "ui/dialogs/dlg_autorpl_manager.h"
#include "ui/dialogs/dlg_autorpl_select.h"
#include "ui/items/item_elided_label.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/autoreply/auto_reply_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/show_dialog.h"

#include <QDir>
#include <QFloat16> // complete, for QCOMPARE of JSON values
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

namespace {

// Builds a rule from a match-type number, a receive pattern and a send string, leaving every other
// field at its default.
std::shared_ptr<AutoReply> plainRule(int type, const QString &recv, const QString &send)
{
    return std::make_shared<AutoReply>(AutoReply::Fields{
        .matchType = static_cast<AutoReply::MatchType>(type), .recvMatch = recv, .sendStr = send});
}

// Appends to the manager's lists without saving. It returns the same object so tests can compare
// identity with what the dialogs change.
std::shared_ptr<AutoReplyList> storedList(const QString &name,
                                          QList<std::shared_ptr<AutoReply>> rules)
{
    auto list = std::make_shared<AutoReplyList>(name, std::move(rules));
    AutoReplyManager::instance().lists.append(list);
    return list;
}

// Gives the names in the manager's own order, duplicates included.
QStringList storedNames()
{
    QStringList names;
    for (const auto &list : AutoReplyManager::instance().lists)
        names.append(list->name);
    return names;
}

// What autoReply.jsn holds now.
nlohmann::json fileContent()
{
    // An empty or missing file gives a null value whose size is 0. A malformed file makes parse
    // throw.
    const QByteArray bytes = TestFiles::read(AutoReplyManager::filePath());
    return bytes.isEmpty() ? nlohmann::json() : nlohmann::json::parse(bytes.toStdString());
}

} // namespace

// Each test runs on a fresh data directory and managers, with dialogs opened over a plain window.
class TestDlgAutorpl : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createListWithRules();
    void listWithoutRulesIsNotSaved();
    void emptyNameRefusedBlankAccepted();
    void duplicateNameShownAfterEditorCloses();
    void renameAndEditInPlace();
    void renameToAnotherListsNameIsAccepted();
    void deletingEveryRuleKeepsStoredRules();
    void cancellingListEditorDiscardsRuleEdits();
    void deleteRuleAnswerNoKeepsIt();
    void deleteList_data();
    void deleteList();
    void deleteRemovesTheOpenedListAmongDuplicates();
    void saveFailureIsLogged();
    void ruleCards();
    void cardSendText_data();
    void cardSendText();
    void cardHover();
    void selectorInitialValue_data();
    void selectorInitialValue();
    void selectorChoosing();

private:
    DlgAutorplManager *openManager();
    DlgAutorplList *openList(DlgAutorplManager *manager, int index);
    DlgAutorplItem *addRule(DlgAutorplList *editor, const QString &recv, const QString &send);
    DialogOverlay *top(int count) { return waitForDialog(m_window.get(), count); }

    std::optional<Managers> m_managers;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    // A child of the window, passed to ShowDialog so overlays open on the window that openOn
    // inspects.
    QWidget *m_requester = nullptr;
};

void TestDlgAutorpl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_managers.emplace();
    MConfig::instance().doInit(m_dir->path());
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    auto *layout = new QVBoxLayout(m_window.get());
    m_requester = new QWidget(m_window.get());
    layout->addWidget(m_requester);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDlgAutorpl::cleanup()
{
    // The window and its dialogs go first, deferred deletes are flushed, and then the managers and
    // the directory follow.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
    m_dir.reset();
}

// Opens the manager with only a close button, as the only overlay, and returns its body or null.
DlgAutorplManager *TestDlgAutorpl::openManager()
{
    ShowDialog::withContent(m_requester, {WHBtn::close()}, new DlgAutorplManager,
                            QStringLiteral("自动应答管理"));
    return bodyOf<DlgAutorplManager>(top(1));
}

// Opens the list editor from the manager: on the list at index, or a new one (-1).
DlgAutorplList *TestDlgAutorpl::openList(DlgAutorplManager *manager, int index)
{
    // A null manager passes through, so the caller's QVERIFY fails instead of the test crashing.
    if (!manager)
        return nullptr;
    if (index < 0)
        QTest::mouseClick(manager->addButton(), Qt::LeftButton);
    else
        QTest::mouseClick(manager->editButtons().at(index)->region(), Qt::LeftButton);
    DialogOverlay *dialog = top(2);
    // Returns null when the second overlay is not the list editor, for example when an alert
    // opened instead.
    if (!dialog || dialog->title() != QStringLiteral("自动应答列表编辑"))
        return nullptr;
    return bodyOf<DlgAutorplList>(dialog);
}

// Adds a plain exact-match rule through the rule editor and confirms it.
DlgAutorplItem *TestDlgAutorpl::addRule(DlgAutorplList *editor, const QString &recv,
                                        const QString &send)
{
    // Counting the overlays first lets this work at any depth. The rule editor must appear at
    // below + 1, and the count must drop back to below after ok. The returned pointer is only
    // tested for null by callers.
    const int below = int(DialogOverlay::openOn(m_window.get()).size());
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    DialogOverlay *dialog = top(below + 1);
    auto *item = bodyOf<DlgAutorplItem>(dialog);
    if (!item)
        return nullptr;
    item->recvField()->setText(recv);
    item->sendField()->setText(send);
    press(dialog, QStringLiteral("ok"));
    return top(below) ? item : nullptr;
}

void TestDlgAutorpl::createListWithRules()
{
    DlgAutorplManager *manager = openManager();
    QVERIFY(manager);
    QCOMPARE(manager->editButtons().size(), 0);
    DlgAutorplList *editor = openList(manager, -1);
    QVERIFY(editor);
    // A new list: empty name, no rules, no "删除".
    QCOMPARE(buttonLabels(top(2)), (QStringList{"确定", "取消"}));
    QCOMPARE(editor->nameRow()->text(), QString());
    QVERIFY(editor->cards().isEmpty());

    editor->nameRow()->setText(QStringLiteral("设备A"));
    QVERIFY(addRule(editor, QStringLiteral("ping"), QStringLiteral("pong")));
    QVERIFY(addRule(editor, QStringLiteral("41 42"), QStringLiteral("ok")));
    QCOMPARE(editor->cards().size(), 2);
    // Rule edits land in the working list only: nothing stored yet.
    QVERIFY(AutoReplyManager::instance().lists.isEmpty());

    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QCOMPARE(storedNames(), QStringList{"设备A"});
    const auto &rules = AutoReplyManager::instance().lists.first()->autoReply;
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules.at(0)->recvMatch(), QStringLiteral("ping"));
    QCOMPARE(rules.at(0)->sendStr(), QStringLiteral("pong"));
    // The pattern "41 42" is taken as plain text, so its bytes are the character codes, not two
    // hex bytes.
    QCOMPARE(rules.at(1)->recvMatchBytes(), (QList<int>{'4', '1', ' ', '4', '2'}));
    // Saved, and the manager shows the new card.
    const nlohmann::json file = fileContent();
    // The file holds an array with one list, and its first rule keeps the send string.
    QCOMPARE(file.size(), 1u);
    QCOMPARE(QString::fromStdString(file[0]["name"].get<std::string>()), QStringLiteral("设备A"));
    QCOMPARE(file[0]["autoReply"][0]["sendStr"], "pong");
    QCOMPARE(manager->editButtons().size(), 1);
}

void TestDlgAutorpl::listWithoutRulesIsNotSaved()
{
    DlgAutorplList *editor = openList(openManager(), -1);
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("empty"));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QVERIFY(waitForRequestedDialogs());
    // Neither added nor saved, and no message.
    QCOMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
    QVERIFY(AutoReplyManager::instance().lists.isEmpty());
    QVERIFY(!QFile::exists(AutoReplyManager::filePath()));
}

void TestDlgAutorpl::emptyNameRefusedBlankAccepted()
{
    DlgAutorplList *editor = openList(openManager(), -1);
    QVERIFY(editor);
    QVERIFY(addRule(editor, QStringLiteral("a"), QStringLiteral("b")));
    press(top(2), QStringLiteral("ok"));
    DialogOverlay *alert = top(3);
    // The alert stands over the editor at depth 3, and closing it returns to the editor with its
    // rule kept.
    QCOMPARE(messageOf(alert), QStringLiteral("请输入名称!"));
    press(alert, QStringLiteral("close"));
    QVERIFY(top(2));
    QVERIFY(AutoReplyManager::instance().lists.isEmpty());
    // Blanks make a name, kept untrimmed.
    editor->nameRow()->setText(QStringLiteral("  "));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QCOMPARE(storedNames(), QStringList{"  "});
}

void TestDlgAutorpl::duplicateNameShownAfterEditorCloses()
{
    storedList(QStringLiteral("A"), {plainRule(0, "x", "y")});
    DlgAutorplList *editor = openList(openManager(), -1);
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("A"));
    QVERIFY(addRule(editor, QStringLiteral("1"), QStringLiteral("2")));
    press(top(2), QStringLiteral("ok"));
    // The editor closes first; the alert then stands over the manager.
    DialogOverlay *alert = top(2);
    QVERIFY(alert);
    QCOMPARE(messageOf(alert), QStringLiteral("名称重复!"));
    QVERIFY(!bodyOf<DlgAutorplList>(DialogOverlay::openOn(m_window.get()).first()));
    QCOMPARE(storedNames(), QStringList{"A"});
    // The stored list keeps its single rule; the rejected editor's rule is not merged in.
    QCOMPARE(AutoReplyManager::instance().lists.first()->autoReply.size(), 1);
    // Names differing in case are different lists.
    press(alert, QStringLiteral("close"));
    editor = openList(bodyOf<DlgAutorplManager>(top(1)), -1);
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("a"));
    QVERIFY(addRule(editor, QStringLiteral("1"), QStringLiteral("2")));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    // Matching is case-sensitive, so "a" is accepted next to "A".
    QCOMPARE(storedNames(), (QStringList{"A", "a"}));
}

void TestDlgAutorpl::renameAndEditInPlace()
{
    auto stored = storedList(QStringLiteral("old"), {plainRule(0, "x", "y")});
    // A port entry holds the list object itself.
    const std::shared_ptr<AutoReplyList> heldByPort = stored;
    DlgAutorplList *editor = openList(openManager(), 0);
    QVERIFY(editor);
    QCOMPARE(buttonLabels(top(2)), (QStringList{"删除", "确定", "取消"}));
    QCOMPARE(editor->nameRow()->text(), QStringLiteral("old"));
    // The editor works on a deep copy.
    QVERIFY(editor->list() != stored);
    QVERIFY(editor->list()->autoReply.first() != stored->autoReply.first());
    editor->nameRow()->setText(QStringLiteral("new"));
    QVERIFY(addRule(editor, QStringLiteral("q"), QStringLiteral("r")));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QCOMPARE(AutoReplyManager::instance().lists.size(), 1);
    // Confirming updates the stored object in place. The manager keeps the same pointer, and
    // heldByPort sees the new name and both rules.
    QCOMPARE(AutoReplyManager::instance().lists.first(), stored);
    QCOMPARE(heldByPort->name, QStringLiteral("new"));
    QCOMPARE(heldByPort->autoReply.size(), 2);
    QCOMPARE(heldByPort->autoReply.at(1)->sendStr(), QStringLiteral("r"));
    QCOMPARE(fileContent()[0]["name"], "new");
    QCOMPARE(fileContent()[0]["autoReply"].size(), 2u);
}

void TestDlgAutorpl::renameToAnotherListsNameIsAccepted()
{
    storedList(QStringLiteral("one"), {plainRule(0, "1", "1")});
    storedList(QStringLiteral("two"), {plainRule(0, "2", "2")});
    DlgAutorplList *editor = openList(openManager(), 1);
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("one"));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QVERIFY(waitForRequestedDialogs());
    QCOMPARE(DialogOverlay::openOn(m_window.get()).size(), 1);
    // Renaming an existing list to a name already taken is accepted without an alert, unlike
    // adding a new list under a taken name.
    QCOMPARE(storedNames(), (QStringList{"one", "one"}));
}

void TestDlgAutorpl::deletingEveryRuleKeepsStoredRules()
{
    auto stored = storedList(QStringLiteral("L"), {plainRule(0, "a", "1"), plainRule(1, "b", "2")});
    DlgAutorplList *editor = openList(openManager(), 0);
    QVERIFY(editor);
    // Deletes the first card until none remain. Each pass expects the count to drop by one, polled
    // because the card is removed after the confirmation.
    while (!editor->cards().isEmpty()) {
        const qsizetype before = editor->cards().size();
        QTest::mouseClick(editor->cards().first(), Qt::LeftButton);
        DialogOverlay *ruleDialog = top(3);
        QVERIFY(bodyOf<DlgAutorplItem>(ruleDialog));
        QCOMPARE(buttonLabels(ruleDialog), (QStringList{"删除", "确定", "取消"}));
        press(ruleDialog, QStringLiteral("delete"));
        // The delete confirmation takes the rule editor's place at depth 3.
        DialogOverlay *confirm = top(3);
        QCOMPARE(messageOf(confirm), QStringLiteral("确定删除自动应答吗?"));
        press(confirm, QStringLiteral("ok"));
        QTRY_COMPARE(editor->cards().size(), before - 1);
    }
    QVERIFY(editor->list()->autoReply.isEmpty());
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    // Confirming an editor whose working list is empty leaves the stored rules untouched, both in
    // memory and in the file.
    QCOMPARE(stored->autoReply.size(), 2);
    QCOMPARE(stored->autoReply.at(1)->recvMatch(), QStringLiteral("b"));
    QCOMPARE(fileContent()[0]["autoReply"].size(), 2u);
}

void TestDlgAutorpl::cancellingListEditorDiscardsRuleEdits()
{
    auto stored = storedList(QStringLiteral("L"), {plainRule(0, "a", "1"), plainRule(0, "b", "2")});
    DlgAutorplList *editor = openList(openManager(), 0);
    QVERIFY(editor);
    // Edit the first rule, add one, delete the second.
    QTest::mouseClick(editor->cards().first(), Qt::LeftButton);
    auto *item = bodyOf<DlgAutorplItem>(top(3));
    QVERIFY(item);
    item->sendField()->setText(QStringLiteral("changed"));
    press(top(3), QStringLiteral("ok"));
    QVERIFY(top(2));
    QCOMPARE(editor->list()->autoReply.first()->sendStr(), QStringLiteral("changed"));
    QVERIFY(addRule(editor, QStringLiteral("c"), QStringLiteral("3")));
    QTest::mouseClick(editor->cards().at(1), Qt::LeftButton);
    press(top(3), QStringLiteral("delete"));
    press(top(3), QStringLiteral("ok"));
    // Two cards remain: the edited first rule and the added one. The second rule, "b", is gone.
    QTRY_COMPARE(editor->cards().size(), 2);

    press(top(2), QStringLiteral("cancel"));
    QVERIFY(top(1));
    QCOMPARE(stored->autoReply.size(), 2);
    QCOMPARE(stored->autoReply.at(0)->sendStr(), QStringLiteral("1"));
    QCOMPARE(stored->autoReply.at(1)->recvMatch(), QStringLiteral("b"));
    // The file exists although storedList never writes, so a save during editing wrote it. It
    // still holds the stored rules, not the working copy.
    QCOMPARE(fileContent()[0]["autoReply"][0]["sendStr"], "1");
    QCOMPARE(fileContent()[0]["autoReply"].size(), 2u);
}

void TestDlgAutorpl::deleteRuleAnswerNoKeepsIt()
{
    storedList(QStringLiteral("L"), {plainRule(0, "a", "1")});
    DlgAutorplList *editor = openList(openManager(), 0);
    QVERIFY(editor);
    QTest::mouseClick(editor->cards().first(), Qt::LeftButton);
    press(top(3), QStringLiteral("delete"));
    press(top(3), QStringLiteral("cancel"));
    // Declining the deletion returns to the list editor with the rule kept.
    QVERIFY(top(2));
    QCOMPARE(editor->list()->autoReply.size(), 1);
    QCOMPARE(editor->cards().size(), 1);
}

void TestDlgAutorpl::deleteList_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("yes") << "ok" << QStringList{"keep"};
    QTest::newRow("no") << "cancel" << QStringList{"keep", "gone"};
}

void TestDlgAutorpl::deleteList()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, remaining);
    storedList(QStringLiteral("keep"), {plainRule(0, "a", "1")});
    storedList(QStringLiteral("gone"), {plainRule(0, "b", "2")});
    DlgAutorplManager *manager = openManager();
    QVERIFY(openList(manager, 1));
    press(top(2), QStringLiteral("delete"));
    DialogOverlay *confirm = top(2);
    // The confirmation names the list and takes the editor's place at depth 2.
    QCOMPARE(messageOf(confirm), QStringLiteral("确定删除自动应答: gone 吗?"));
    press(confirm, answer);
    QVERIFY(top(1));
    QCOMPARE(storedNames(), remaining);
    // Polled, because the manager rebuilds its cards after the dialogs close.
    QTRY_COMPARE(manager->editButtons().size(), remaining.size());
    if (answer == QStringLiteral("ok"))
        QCOMPARE(fileContent().size(), 1u);
}

void TestDlgAutorpl::deleteRemovesTheOpenedListAmongDuplicates()
{
    auto first = storedList(QStringLiteral("same"), {plainRule(0, "a", "1")});
    storedList(QStringLiteral("same"), {plainRule(0, "b", "2")});
    QVERIFY(openList(openManager(), 1));
    press(top(2), QStringLiteral("delete"));
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    // Of two lists with the same name, the one opened at index 1 is removed by identity, leaving
    // the first object.
    QCOMPARE(AutoReplyManager::instance().lists, QList<std::shared_ptr<AutoReplyList>>{first});
}

void TestDlgAutorpl::saveFailureIsLogged()
{
    LogCapture log;
    DlgAutorplManager *manager = openManager();
    QVERIFY(manager);
    // Removing the mdata directory under the temporary directory makes every later save fail.
    QVERIFY(QDir(m_dir->path() + QStringLiteral("/mdata")).removeRecursively());
    DlgAutorplList *editor = openList(manager, -1);
    QVERIFY(editor);
    editor->nameRow()->setText(QStringLiteral("L"));
    // The rule editor's save fails too; the editor carries on.
    QVERIFY(addRule(editor, QStringLiteral("a"), QStringLiteral("b")));
    QCOMPARE(editor->cards().size(), 1);
    // Written (and failed) before the next save, which would otherwise take its place.
    TestFiles::waitForSaves();
    press(top(2), QStringLiteral("ok"));
    QVERIFY(top(1));
    QTRY_COMPARE(manager->editButtons().size(), 1);
    // The failed save still leaves the list in memory and in the manager's cards.
    QCOMPARE(storedNames(), QStringList{"L"});
    TestFiles::waitForSaves();
    QCOMPARE(log.withTag(QStringLiteral("MDATA")).size(), 2);
}

void TestDlgAutorpl::ruleCards()
{
    storedList(QStringLiteral("L"), {plainRule(2, "tail", "reply"),
                                     std::make_shared<AutoReply>(AutoReply::Fields{
                                         .matchType = AutoReply::MatchType::Script,
                                         .sendScriptFile = QStringLiteral("/s/rule.js")})});
    DlgAutorplList *editor = openList(openManager(), 0);
    QVERIFY(editor);
    QCOMPARE(editor->cards().size(), 2);
    // Collects every QLabel's text in child order, then the elided label's text last.
    auto texts = [](QWidget *card) {
        QStringList shown;
        for (QLabel *label : card->findChildren<QLabel *>())
            shown.append(label->text());
        shown.append(card->findChild<ItemElidedLabel *>()->text());
        return shown;
    };
    QCOMPARE(texts(editor->cards().at(0)),
             (QStringList{"接收:", "tail", "包尾匹配", "发送:", "", "reply"}));
    // A script rule's card shows no receive text and shows the script file where the send text
    // would go.
    QCOMPARE(texts(editor->cards().at(1)),
             (QStringList{"接收:", "", "JS脚本", "发送:", "", "/s/rule.js"}));
}

void TestDlgAutorpl::cardSendText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<std::optional<QString>>("sendStr");
    QTest::addColumn<QString>("shown");
    // Types 0 to 3 show the send string. Type 4 shows the script file, 10 shows nothing, and an
    // absent send string shows nothing.
    for (int type : {0, 1, 2, 3})
        QTest::addRow("type %d", type) << type << std::optional<QString>("S") << "S";
    QTest::newRow("script") << 4 << std::optional<QString>("S") << "/f.js";
    QTest::newRow("any input") << 10 << std::optional<QString>("S") << "";
    QTest::newRow("absent") << 0 << std::optional<QString>() << "";
}

void TestDlgAutorpl::cardSendText()
{
    QFETCH(int, type);
    QFETCH(std::optional<QString>, sendStr);
    QFETCH(QString, shown);
    const AutoReply rule(AutoReply::Fields{.matchType = static_cast<AutoReply::MatchType>(type),
                                           .recvMatch = QStringLiteral("r"),
                                           .sendStr = sendStr,
                                           .sendScriptFile = QStringLiteral("/f.js")});
    QCOMPARE(DlgAutorplList::sendTextOf(rule), shown);
}

void TestDlgAutorpl::cardHover()
{
    auto list = std::make_shared<AutoReplyList>(
        QStringLiteral("L"),
        QList<std::shared_ptr<AutoReply>>{plainRule(0, "a", "1"), plainRule(0, "b", "2")});
    DlgAutorplList editor(list);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto fill = [&](int i) {
        // The card's fill is read from the Window colour of its child's palette.
        return editor.cards().at(i)->child()->palette().color(QPalette::Window);
    };
    // The hover fill is this ARGB value with its alpha set to 30.
    QColor hovered = QColor::fromRgba(0xFF3C9CFF);
    hovered.setAlpha(30);
    QCOMPARE(fill(0), QColor(Qt::white));
    hover(editor.cards().at(1), true);
    // Only the hovered card changes colour, and leaving it resets hoverIndex to -1.
    QCOMPARE(editor.hoverIndex(), 1);
    QCOMPARE(fill(1), hovered);
    QCOMPARE(fill(0), QColor(Qt::white));
    hover(editor.cards().at(1), false);
    QCOMPARE(editor.hoverIndex(), -1);
    QCOMPARE(fill(1), QColor(Qt::white));
    hover(editor.cards().at(0), true);
    QCOMPARE(editor.hoverIndex(), 0);
    QCOMPARE(fill(0), hovered);
}

void TestDlgAutorpl::selectorInitialValue_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("initial");
    QTest::newRow("among the lists") << "b"
                                     << "b";
    QTest::newRow("unknown name") << "gone"
                                  << "a";
    QTest::newRow("none") << ""
                          << "a";
    // An exact name starts the selector on that list. Otherwise, case differences included, it
    // starts on the first list.
    QTest::newRow("case differs") << "B"
                                  << "a";
}

void TestDlgAutorpl::selectorInitialValue()
{
    QFETCH(QString, given);
    QFETCH(QString, initial);
    // Lists without rules are enough for the selector.
    for (const char *name : {"a", "b", "c"})
        storedList(QString::fromLatin1(name), {});
    DlgAutorplSelect select(given);
    // The selector has a fixed 200x80 size and a dropdown 32 pixels high.
    QCOMPARE(select.size(), QSize(200, 80));
    QCOMPARE(select.dropdown()->items(), (QStringList{"a", "b", "c"}));
    QCOMPARE(select.selected(), initial);
    QCOMPARE(select.dropdown()->shownText(), initial);
    QCOMPARE(select.dropdown()->height(), 32);
}

void TestDlgAutorpl::selectorChoosing()
{
    for (const char *name : {"a", "b", "c"})
        storedList(QString::fromLatin1(name), {});
    auto *select = new DlgAutorplSelect(QStringLiteral("a"));
    QString result;
    ShowDialog::withContent(m_requester, {WHBtn::ok(), WHBtn::cancel()}, select,
                            QStringLiteral("选择自动应答"),
                            [&result, select](std::optional<QString> key) {
                                // The callback gets the pressed button's key, and result is taken
                                // only for ok.
                                if (key == WHBtn::ok().key)
                                    result = select->selected();
                            });
    QVERIFY(top(1));
    QVERIFY(choose(select->dropdown(), QStringLiteral("c")));
    QTRY_COMPARE(select->selected(), QStringLiteral("c"));
    press(top(1), QStringLiteral("ok"));
    // Polled, since the callback runs after the dialog closes.
    QTRY_COMPARE(result, QStringLiteral("c"));
}

QTEST_MAIN(TestDlgAutorpl)
#include "tst_dlg_autorpl.moc"
