// The terminal tabs: tabs follow the entries' shown flags in port-list order of arrival,
// a card tap brings its tab to the front, the close button closes the tab in front, and a
// deleted entry's tab goes.

#include "ui/items/item_icon_button.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_right.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/item_tab_view.h"
#include "vl_lib/ui/m_color.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

class TestPnlRight : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyPanel();
    void cardTapsOpenAndSelect();
    void closeMiddleTab();
    void closeLastTabThenReopen();
    void openPortOfEntryWithoutTab();
    void sameNameClosesTheTabInFront();
    void pickedTabThenCardTapOfLastApplied();
    void deletedEntryLosesItsTab();
    void panelLivesAsLongAsItsTab();
    void hintWhileNoTab();

private:
    // What the port list panel does on a card tap.
    void tapCard(int i);
    void closeFront();
    QStringList tabTitles() const;
    int front() const { return m_right->tabView()->currentIndex(); }

    std::optional<Managers> m_managers;
    QList<std::shared_ptr<Com>> m_coms;
    std::unique_ptr<QWidget> m_window;
    PnlRight *m_right = nullptr;
};

void TestPnlRight::init()
{
    m_managers.emplace();
    m_coms.clear();
    for (const char *name : {"COM_A", "COM_B", "COM_C"})
        m_coms.append(std::make_shared<Com>(QString::fromLatin1(name)));
    ComManager::instance().coms = m_coms;
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 600);
    auto *layout = new QVBoxLayout(m_window.get());
    m_right = new PnlRight();
    layout->addWidget(m_right);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPnlRight::cleanup()
{
    m_window.reset();
    m_coms.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

void TestPnlRight::tapCard(int i)
{
    m_coms.at(i)->comState.shown = true;
    MEvent::instance().eventBusSend(MEventType::update_right, m_coms.at(i)->options.id);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestPnlRight::closeFront()
{
    QTest::mouseClick(m_right->closeButton()->content(), Qt::LeftButton);
}

QStringList TestPnlRight::tabTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_right->tabView()->tabBar()->count(); ++i)
        titles.append(m_right->tabView()->tabBar()->tabText(i));
    return titles;
}

void TestPnlRight::emptyPanel()
{
    QCOMPARE(m_right->tabView()->count(), 0);
    QVERIFY(!m_right->closeButton()->isActive());
    QCOMPARE(m_right->closeButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    QCOMPARE(m_right->closeButton()->toolTipMsg(), QStringLiteral("关闭"));
    QCOMPARE(m_right->closeButton()->geometry().topRight(), QPoint(m_right->width() - 1 - 5, 5));
    closeFront();
    QCOMPARE(m_right->tabView()->count(), 0);
}

void TestPnlRight::cardTapsOpenAndSelect()
{
    tapCard(0);
    tapCard(1);
    tapCard(2);
    QCOMPARE(tabTitles(), (QStringList{"COM_A", "COM_B", "COM_C"}));
    QCOMPARE(front(), 2);
    QCOMPARE(m_right->closeButton()->icon().color, MColor::main());
    tapCard(0);
    QCOMPARE(front(), 0);
    tapCard(1);
    QCOMPARE(front(), 1);
    QCOMPARE(m_right->showComs().at(1).panel, m_right->tabView()->currentPage());
    QCOMPARE(m_right->showComs().at(1).panel->com(), m_coms.at(1));
}

void TestPnlRight::closeMiddleTab()
{
    tapCard(0);
    tapCard(1);
    tapCard(2);
    tapCard(1);
    QCOMPARE(front(), 1);
    closeFront();
    QVERIFY(!m_coms.at(1)->comState.shown);
    QCOMPARE(tabTitles(), (QStringList{"COM_A", "COM_C"}));
    QCOMPARE(front(), 0);
}

void TestPnlRight::closeLastTabThenReopen()
{
    tapCard(2);
    closeFront();
    QCOMPARE(m_right->tabView()->count(), 0);
    QVERIFY(!m_right->closeButton()->isActive());
    tapCard(1);
    QCOMPARE(tabTitles(), QStringList{"COM_B"});
    QCOMPARE(front(), 0);
}

void TestPnlRight::openPortOfEntryWithoutTab()
{
    tapCard(0);
    tapCard(1);
    QCOMPARE(front(), 1);
    // Opening C's port from its card: no tab is added; the first tab is the requested one.
    MEvent::instance().eventBusSend(MEventType::update_right, m_coms.at(2)->options.id);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(tabTitles(), (QStringList{"COM_A", "COM_B"}));
    QCOMPARE(m_right->requestedIndex(), 0);
    QCOMPARE(front(), 0);
}

void TestPnlRight::sameNameClosesTheTabInFront()
{
    m_coms.at(2)->setCom(QStringLiteral("COM_A"));
    tapCard(0);
    tapCard(2);
    QCOMPARE(tabTitles(), (QStringList{"COM_A", "COM_A"}));
    QCOMPARE(front(), 1);
    closeFront();
    QVERIFY(m_coms.at(0)->comState.shown);
    QVERIFY(!m_coms.at(2)->comState.shown);
    QCOMPARE(m_right->showComs().size(), 1);
    QCOMPARE(m_right->showComs().first().com, m_coms.at(0));
}

void TestPnlRight::pickedTabThenCardTapOfLastApplied()
{
    tapCard(0);
    tapCard(1);
    tapCard(2);
    // The user picks A on the strip; C's card then brings C back to the front.
    m_right->tabView()->tabBar()->setCurrentIndex(0);
    QCOMPARE(m_right->requestedIndex(), 0);
    tapCard(2);
    QCOMPARE(front(), 2);
    // The close button closes the tab in front.
    m_right->tabView()->tabBar()->setCurrentIndex(1);
    closeFront();
    QCOMPARE(tabTitles(), (QStringList{"COM_A", "COM_C"}));
}

void TestPnlRight::deletedEntryLosesItsTab()
{
    tapCard(0);
    tapCard(1);
    // What deleting an entry in the port list does.
    const std::shared_ptr<Com> gone = m_coms.at(1);
    gone->comState.shown = false;
    ComManager::instance().delCom(*gone);
    MEvent::instance().eventBusSend(MEventType::update_right, gone->options.id);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(tabTitles(), QStringList{"COM_A"});
    // Removed from the list with its flag still set: its tab goes too.
    tapCard(2);
    ComManager::instance().delCom(*m_coms.at(2));
    MEvent::instance().eventBusSend(MEventType::update_right, m_coms.at(2)->options.id);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(tabTitles(), QStringList{"COM_A"});
}

void TestPnlRight::panelLivesAsLongAsItsTab()
{
    tapCard(0);
    tapCard(1);
    QPointer<PnlCom> first = m_right->showComs().at(0).panel;
    QPointer<PnlCom> second = m_right->showComs().at(1).panel;
    tapCard(0);
    QCOMPARE(m_right->showComs().at(0).panel, first);
    closeFront();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(!second.isNull());
    // Opened again: a new panel.
    tapCard(0);
    QVERIFY(m_right->showComs().last().panel != first);
}

void TestPnlRight::hintWhileNoTab()
{
    // At first: the hint, over the middle of the empty page area.
    QLabel *hint = m_right->hint();
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("卡片")));
    QVERIFY(hint->geometry().contains(m_right->rect().center()));
    // Gone while a tab is open, back when the last one is closed.
    tapCard(1);
    QVERIFY(!hint->isVisible());
    tapCard(2);
    closeFront();
    QVERIFY(!hint->isVisible());
    closeFront();
    QCOMPARE(m_right->tabView()->count(), 0);
    QVERIFY(hint->isVisible());
}

QTEST_MAIN(TestPnlRight)
#include "tst_pnl_right.moc"
