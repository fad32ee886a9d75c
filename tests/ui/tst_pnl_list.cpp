// The port list panel without a real port: cards and their texts, icons and tooltips,
// card taps, coalesced in-place refreshes, the connect failure alert, editing and deleting
// through the settings dialog, and the clear button.

#include "support/bus_recorder.h"
#include "support/test_files.h"
#include "support/ui_steps.h"
#include "ui/dialogs/dlg_com_edit.h"
#include "ui/items/item_activity_light.h"
#include "ui/items/item_com_card.h"
#include "ui/panels/pnl_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_row_dropdown.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using namespace UiSteps;

namespace {

const QString missingPort = QStringLiteral("/dev/ttyVL-missing");

QColor grey()
{
    return QColor::fromRgba(MColor::kGrey);
}

} // namespace

class TestPnlList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyListShowsEmptyPane();
    void cardShowsClosedEntry();
    void lightsAndCounters();
    void cardTapShowsTab();
    void refreshesAreCoalescedAndInPlace();
    void rebuildsWhenEntriesChange();
    void longListMakesCardsForTheWindowOnly();
    void lightGoesOutWhenCountdownEnds();
    void hiddenPanelCatchesUpWhenShown();
    void connectFailureAlerts();
    void editOkCopiesAndSaves();
    void editCancelKeepsEntry_data();
    void editCancelKeepsEntry();
    void deleteAsks_data();
    void deleteAsks();
    void clearButton();
    void hintWhileEmpty();

private:
    std::shared_ptr<Com> addEntry(const QString &name, const ComOptions &settings = {});
    ItemComCard *card(int i) const { return m_panel->cards().value(i); }
    QString listPath() const { return MConfig::instance().dataPath(QStringLiteral("comList.jsn")); }
    DlgComEdit *openSetup(ItemComCard *card);

    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::unique_ptr<QWidget> m_window;
    PnlList *m_panel = nullptr;
};

void TestPnlList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("mdata")));
    MStyles::installTooltipLook();
}

void TestPnlList::init()
{
    m_managers.emplace();
    MConfig::instance().workPath = m_dir.path();
    QFile::remove(listPath());
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_panel = new PnlList();
    layout->addWidget(m_panel);
    m_window->resize(300, 480);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPnlList::cleanup()
{
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

std::shared_ptr<Com> TestPnlList::addEntry(const QString &name, const ComOptions &settings)
{
    auto com = std::make_shared<Com>(name, settings, ComManager::instance().services());
    ComManager::instance().addCom(com);
    m_panel->refresh();
    waitForLayout(m_panel);
    return com;
}

DlgComEdit *TestPnlList::openSetup(ItemComCard *card)
{
    click(card->setupButton());
    DialogOverlay *dialog = waitForDialog(m_window.get());
    if (!dialog)
        return nullptr;
    return qobject_cast<DlgComEdit *>(dialog->body());
}

void TestPnlList::emptyListShowsEmptyPane()
{
    QVERIFY(m_panel->cards().isEmpty());
    QVERIFY(m_panel->findChildren<ItemComCard *>().isEmpty());
    QSignalSpy refreshed(m_panel, &PnlList::refreshed);
    MEvent::instance().eventBusSend(MEventType::update_list);
    QVERIFY(refreshed.wait());
    QVERIFY(m_panel->findChildren<ItemComCard *>().isEmpty());
}

void TestPnlList::cardShowsClosedEntry()
{
    addEntry(missingPort, ComOptions{.line = {.baudrate = 9600,
                                              .databits = 7,
                                              .stopbits = 2,
                                              .parity = QStringLiteral("Odd")}});
    ItemComCard *c = card(0);
    QVERIFY(c);
    QCOMPARE(c->nameLabel()->text(), missingPort);
    QVERIFY(c->nameLabel()->font().bold());
    QCOMPARE(c->parametersLabel()->text(), QStringLiteral("9600,7,2,O"));
    // Closed: settings active in main with "设置", connect red "连接", clear in main.
    QCOMPARE(c->setupButton()->icon().name, QStringLiteral("assets/setup_com.svg"));
    QCOMPARE(c->setupButton()->icon().color, MColor::main());
    QVERIFY(c->setupButton()->isActive());
    QCOMPARE(c->setupButton()->toolTipMsg(), QStringLiteral("设置"));
    QCOMPARE(c->connectButton()->icon().name, QStringLiteral("assets/disconnect.svg"));
    QCOMPARE(c->connectButton()->icon().color, MColor::error());
    QCOMPARE(c->connectButton()->toolTipMsg(), QStringLiteral("连接"));
    QCOMPARE(c->cleanButton()->icon().name, QStringLiteral("assets/clean.svg"));
    QCOMPARE(c->cleanButton()->icon().color, MColor::main());
    QCOMPARE(c->cleanButton()->size(), QSize(34, 34));
    QCOMPARE(c->cleanButton()->toolTipMsg(), QStringLiteral("清零"));
    // The card spans the pane and fits it.
    QVERIFY(c->width() >= m_panel->width() - 20);
    QVERIFY(c->connectButton()->mapTo(m_panel, QPoint(34, 0)).x() <= m_panel->width());
}

void TestPnlList::lightsAndCounters()
{
    auto com = addEntry(missingPort);
    ItemComCard *c = card(0);
    QCOMPARE(c->recvLight()->letter(), QStringLiteral("R"));
    QCOMPARE(c->recvLight()->toolTip(), QStringLiteral("接收计数"));
    QCOMPARE(c->sendLight()->letter(), QStringLiteral("T"));
    QCOMPARE(c->sendLight()->toolTip(), QStringLiteral("发送计数"));
    QCOMPARE(c->recvLight()->color(), grey());
    QCOMPARE(c->sendLight()->color(), grey());
    QCOMPARE(c->recvCountLabel()->text(), QStringLiteral("0"));
    QCOMPARE(c->sendCountLabel()->text(), QStringLiteral("0"));

    com->recvActive = 1;
    com->comState.recvCount = 123456789012;
    com->comState.sendCount = 7;
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_COMPARE(c->recvCountLabel()->text(), QStringLiteral("123456789012"));
    QCOMPARE(c->sendCountLabel()->text(), QStringLiteral("7"));
    QCOMPARE(c->recvLight()->color(), QColor::fromRgba(0xFF4CAF50));
    QCOMPARE(c->sendLight()->color(), grey());
    // The two counts share the free width.
    QCOMPARE(c->recvCountLabel()->width(), c->sendCountLabel()->width());
}

void TestPnlList::cardTapShowsTab()
{
    addEntry(QStringLiteral("/dev/a"));
    auto b = addEntry(QStringLiteral("/dev/b"));
    BusRecorder bus;
    tap(card(1));
    QVERIFY(b->comState.shown);
    QTRY_COMPARE(rightIds(bus), QStringList{b->options.id});
    // Tapping it again brings the same tab forward: the entry is listed once as shown.
    tap(card(1));
    QTRY_COMPARE(rightIds(bus), (QStringList{b->options.id, b->options.id}));
    QCOMPARE(ComManager::instance().getShowComs().size(), 1);
    QVERIFY(!ComManager::instance().coms.first()->comState.shown);
    // Taps open no dialog.
    QVERIFY(waitForRequestedDialogs());
    QVERIFY(DialogOverlay::openOn(m_window.get()).isEmpty());
}

void TestPnlList::refreshesAreCoalescedAndInPlace()
{
    auto com = addEntry(missingPort);
    ItemComCard *c = card(0);
    QSignalSpy refreshed(m_panel, &PnlList::refreshed);
    for (int i = 1; i <= 200; ++i) {
        com->comState.recvCount = i;
        MEvent::instance().eventBusSend(MEventType::update_list);
    }
    QTRY_COMPARE(c->recvCountLabel()->text(), QStringLiteral("200"));
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(!m_panel->hasPendingRefresh());
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(card(0), c);
    // A changed name and settings show on the same card.
    com->setCom(QStringLiteral("/dev/other"));
    com->setBaudrate(300);
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_COMPARE(c->nameLabel()->text(), QStringLiteral("/dev/other"));
    QCOMPARE(c->parametersLabel()->text(), QStringLiteral("300,8,1,N"));
    QCOMPARE(card(0), c);
}

void TestPnlList::rebuildsWhenEntriesChange()
{
    auto a = addEntry(QStringLiteral("/dev/a"));
    auto b = addEntry(QStringLiteral("/dev/b"));
    QPointer<ItemComCard> first = card(0);
    auto &coms = ComManager::instance().coms;
    // Reordered.
    coms.swapItemsAt(0, 1);
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_VERIFY(card(0)->com() == b);
    QVERIFY(card(1)->com() == a);
    QCOMPARE(card(1)->nameLabel()->text(), QStringLiteral("/dev/a"));
    // A card stays with its entry.
    QCOMPARE(card(1), first.data());
    // Added and removed.
    auto c = std::make_shared<Com>(QStringLiteral("/dev/c"));
    ComManager::instance().addCom(c);
    coms.removeAt(0);
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_VERIFY(card(1)->com() == c);
    QCOMPARE(m_panel->cards().size(), 2);
    QVERIFY(card(0)->com() == a);
    QCOMPARE(card(1)->nameLabel()->text(), QStringLiteral("/dev/c"));
    QTRY_COMPARE(m_panel->findChildren<ItemComCard *>().size(), 2);
    // In list order, top to bottom.
    QVERIFY(card(0)->y() < card(1)->y());
}

// Thousands of entries make only the cards around what is on screen; scrolling hands cards on
// to the entries coming into view, and a card's buttons act on the entry it shows then.
void TestPnlList::longListMakesCardsForTheWindowOnly()
{
    constexpr int n = 3000;
    auto &manager = ComManager::instance();
    for (int i = 0; i < n; ++i)
        manager.addCom(std::make_shared<Com>(QStringLiteral("/dev/p%1").arg(i), ComOptions{},
                                             manager.services()));
    m_panel->refresh();
    waitForLayout(m_panel);
    const qsizetype made = m_panel->cards().size();
    QVERIFY2(made > 0 && made < 100, qPrintable(QString::number(made)));
    QCOMPARE(m_panel->firstCardRow(), 0);
    QScrollBar *bar = m_panel->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > (n - 20) * card(0)->height());

    const qsizetype window =
        m_panel->scrollArea()->viewport()->height() / card(0)->height() + 2 * PnlList::kSpareRows + 2;
    for (const int value : {bar->maximum(), bar->maximum() / 2, 0}) {
        bar->setValue(value);
        QVERIFY(m_panel->cards().size() <= window);
        // Cards that left the window are handed on or deleted.
        QTRY_COMPARE(m_panel->findChildren<ItemComCard *>().size(), m_panel->cards().size());
        // Every card in the window shows its own entry, at its row, and cards are shown in
        // the middle of the viewport (a band taller than the space between two cards).
        const QWidget *viewport = m_panel->scrollArea()->viewport();
        const QRect middle(0, viewport->height() / 2 - 10, viewport->width(), 20);
        bool covered = false;
        for (qsizetype k = 0; k < m_panel->cards().size(); ++k) {
            const qsizetype row = m_panel->firstCardRow() + k;
            ItemComCard *c = card(int(k));
            QCOMPARE(c->com(), manager.coms.at(row));
            QCOMPARE(c->nameLabel()->text(), QStringLiteral("/dev/p%1").arg(row));
            const QRect onViewport(c->mapTo(viewport, QPoint(0, 0)), c->size());
            covered = covered || (c->isVisible() && onViewport.intersects(middle));
        }
        QVERIFY(covered);
    }
    // The last card, reached by scrolling, clears the counters of the last entry.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(m_panel->cards().last()->com(), manager.coms.last());
    manager.coms.last()->comState.doAddRecv(5);
    manager.coms.first()->comState.doAddRecv(7);
    click(m_panel->cards().last()->cleanButton());
    QCOMPARE(manager.coms.last()->comState.recvCount, 0);
    QCOMPARE(manager.coms.first()->comState.recvCount, 7);
}

void TestPnlList::lightGoesOutWhenCountdownEnds()
{
    auto com = addEntry(missingPort);
    com->sendActive = 4;
    com->recvActive = 6;
    MEvent::instance().eventBusSend(MEventType::update_list);
    QTRY_VERIFY(card(0)->sendLight()->isLit());
    QVERIFY(card(0)->recvLight()->isLit());
    // The port is closed: the next tick of the activity timer puts both out.
    ComManager::instance().tick();
    QCOMPARE(com->sendActive, 0);
    QTRY_VERIFY(!card(0)->sendLight()->isLit());
    QTRY_VERIFY(!card(0)->recvLight()->isLit());
}

void TestPnlList::hiddenPanelCatchesUpWhenShown()
{
    auto com = addEntry(missingPort);
    m_panel->hide();
    QSignalSpy refreshed(m_panel, &PnlList::refreshed);
    com->comState.sendCount = 9;
    MEvent::instance().eventBusSend(MEventType::update_list);
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(!m_panel->hasPendingRefresh());
    QCOMPARE(refreshed.size(), 0);
    QCOMPARE(card(0)->sendCountLabel()->text(), QStringLiteral("0"));
    m_panel->show();
    QCOMPARE(card(0)->sendCountLabel()->text(), QStringLiteral("9"));
}

void TestPnlList::connectFailureAlerts()
{
    auto com = addEntry(missingPort);
    BusRecorder bus;
    click(card(0)->connectButton());
    DialogOverlay *alert = waitForDialog(m_window.get());
    QVERIFY(alert);
    // The alert says why.
    QCOMPARE(messageOf(alert), QStringLiteral("连接失败!\n没有这个串口: /dev/ttyVL-missing"));
    QVERIFY(!com->isConnected());
    QCOMPARE(card(0)->connectButton()->icon().name, QStringLiteral("assets/disconnect.svg"));
    QCOMPARE(card(0)->connectButton()->icon().color, MColor::error());
    // The tabs hear of it once the alert is closed.
    QVERIFY(rightIds(bus).isEmpty());
    press(alert, QStringLiteral("close"));
    QTRY_COMPARE(rightIds(bus), QStringList{com->options.id});
    QVERIFY(waitForNoDialog(m_window.get()));
    QCOMPARE(card(0)->connectButton()->icon().name, QStringLiteral("assets/disconnect.svg"));
    QCOMPARE(card(0)->connectButton()->toolTipMsg(), QStringLiteral("连接"));
    QVERIFY(!com->comState.shown);
}

void TestPnlList::editOkCopiesAndSaves()
{
    auto com = addEntry(missingPort, ComOptions{.line = {.baudrate = 250000}, .sendStr = "keep"});
    const QString id = com->options.id;
    ItemComCard *c = card(0);
    DlgComEdit *dlg = openSetup(c);
    QVERIFY(dlg);
    DialogOverlay *dialog = DialogOverlay::openOn(m_window.get()).first();
    QCOMPARE(dialog->title(), QStringLiteral("编辑串口"));
    QCOMPARE(buttonLabels(dialog), (QStringList{"删除", "确定", "取消"}));
    QVERIFY(dialog->button(QStringLiteral("delete")));
    // The dialog edits a twin, not the live entry.
    QVERIFY(dlg->com != com);
    QCOMPARE(dlg->com->options.id, id);
    QCOMPARE(dlg->baudRow()->dropdown()->shownText(), QStringLiteral("250000"));
    QVERIFY(choose(dlg->baudRow()->dropdown(), QStringLiteral("9600")));
    QTRY_COMPARE(dlg->com->baudrate(), 9600);
    QVERIFY(choose(dlg->parityRow()->dropdown(), QStringLiteral("Even")));
    QTRY_COMPARE(dlg->com->parity(), QStringLiteral("Even"));
    dlg->gapTimeRow()->setText(QStringLiteral("5"));
    QCOMPARE(com->baudrate(), 250000);
    press(dialog, QStringLiteral("ok"));
    QVERIFY(waitForNoDialog(m_window.get()));
    QTRY_COMPARE(com->baudrate(), 9600);
    QCOMPARE(com->parity(), QStringLiteral("Even"));
    QCOMPARE(com->options.gapTime, 10);
    QCOMPARE(com->options.sendStr, QStringLiteral("keep"));
    QCOMPARE(com->options.id, id);
    QCOMPARE(ComManager::instance().coms.size(), 1);
    // Shown at once on the same card, and saved.
    QCOMPARE(card(0), c);
    QCOMPARE(c->parametersLabel()->text(), QStringLiteral("9600,8,1,E"));
    const auto saved = nlohmann::json::parse(TestFiles::read(listPath()).toStdString());
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0]["baud"].get<int>(), 9600);
    QCOMPARE(saved[0]["gap"].get<int>(), 10);
    QCOMPARE(saved[0]["p"].get<std::string>(), std::string("Even"));
    QCOMPARE(QString::fromStdString(saved[0]["id"].get<std::string>()), id);
}

void TestPnlList::editCancelKeepsEntry_data()
{
    QTest::addColumn<bool>("clickOutside");
    QTest::newRow("cancel") << false;
    QTest::newRow("click outside") << true;
}

void TestPnlList::editCancelKeepsEntry()
{
    QFETCH(bool, clickOutside);
    auto com = addEntry(missingPort);
    DlgComEdit *dlg = openSetup(card(0));
    QVERIFY(dlg);
    QVERIFY(choose(dlg->baudRow()->dropdown(), QStringLiteral("300")));
    QTRY_COMPARE(dlg->com->baudrate(), 300);
    DialogOverlay *dialog = DialogOverlay::openOn(m_window.get()).first();
    if (clickOutside)
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    else
        press(dialog, QStringLiteral("cancel"));
    QVERIFY(waitForNoDialog(m_window.get()));
    QVERIFY(waitForRequestedDialogs());
    QCOMPARE(com->baudrate(), 115200);
    QCOMPARE(card(0)->parametersLabel()->text(), QStringLiteral("115200,8,1,N"));
    QVERIFY(!QFile::exists(listPath()));
}

void TestPnlList::deleteAsks_data()
{
    QTest::addColumn<QString>("answer"); // "ok", "cancel" or "" (click outside)
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << "ok" << true;
    QTest::newRow("no") << "cancel" << false;
    QTest::newRow("dismissed") << "" << false;
}

void TestPnlList::deleteAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    auto keep = addEntry(QStringLiteral("/dev/keep"));
    auto com = addEntry(missingPort);
    keep->comState.shown = true;
    com->comState.shown = true;
    BusRecorder bus;
    DlgComEdit *dlg = openSetup(card(1));
    QVERIFY(dlg);
    press(DialogOverlay::openOn(m_window.get()).first(), QStringLiteral("delete"));
    DialogOverlay *confirm = waitForDialog(m_window.get());
    QVERIFY(confirm);
    QCOMPARE(messageOf(confirm), QStringLiteral("确定删除串口: /dev/ttyVL-missing 吗?"));
    if (answer.isEmpty())
        QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(2, 2));
    else
        press(confirm, answer);
    QVERIFY(waitForNoDialog(m_window.get()));
    if (deleted) {
        QCOMPARE(ComManager::instance().coms.size(), 1);
        QVERIFY(ComManager::instance().coms.first() == keep);
        QCOMPARE(m_panel->cards().size(), 1);
        QVERIFY(card(0)->com() == keep);
        // The deleted entry's tab goes too: its flag is cleared and the tabs are told.
        QVERIFY(!com->comState.shown);
        QVERIFY(keep->comState.shown);
        QTRY_COMPARE(rightIds(bus), QStringList{com->options.id});
        const auto saved = nlohmann::json::parse(TestFiles::read(listPath()).toStdString());
        QCOMPARE(saved.size(), size_t(1));
        QCOMPARE(saved[0]["com"].get<std::string>(), std::string("/dev/keep"));
    } else {
        QVERIFY(waitForRequestedDialogs());
        QVERIFY(BusRecorder::waitForDelivery());
        QCOMPARE(ComManager::instance().coms.size(), 2);
        QCOMPARE(m_panel->cards().size(), 2);
        QVERIFY(com->comState.shown);
        QVERIFY(rightIds(bus).isEmpty());
        QVERIFY(!QFile::exists(listPath()));
    }
}

void TestPnlList::clearButton()
{
    auto com = addEntry(missingPort);
    com->comState.recvCount = 5;
    com->comState.sendCount = 6;
    com->recvActive = 3;
    m_panel->refresh();
    QCOMPARE(card(0)->recvCountLabel()->text(), QStringLiteral("5"));
    click(card(0)->cleanButton());
    QCOMPARE(com->comState.recvCount, 0);
    QCOMPARE(com->comState.sendCount, 0);
    QCOMPARE(card(0)->recvCountLabel()->text(), QStringLiteral("0"));
    QCOMPARE(card(0)->sendCountLabel()->text(), QStringLiteral("0"));
    // The lights are left alone.
    QCOMPARE(com->recvActive, 3);
    QVERIFY(card(0)->recvLight()->isLit());
}

void TestPnlList::hintWhileEmpty()
{
    // An empty list tells how to add a port.
    QLabel *hint = m_panel->hint();
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("添加串口")));
    // Gone with the first card, back when the last entry is deleted.
    auto com = addEntry(missingPort);
    QVERIFY(!hint->isVisible());
    QTRY_VERIFY(card(0)->geometry().top() < 20);
    addEntry(QStringLiteral("/dev/b"));
    QVERIFY(!hint->isVisible());
    ComManager::instance().coms.clear();
    m_panel->refresh();
    QVERIFY(m_panel->cards().isEmpty());
    QVERIFY(hint->isVisible());
}

QTEST_MAIN(TestPnlList)
#include "tst_pnl_list.moc"
