// The window and the main page: start size, title bar buttons, maximise by the page's
// flag, the split view's sizes, update_all, and quitting with exit status 0.

#include "support/bus_recorder.h"
#include "support/ui_steps.h"
#include "ui/main_split_view.h"
#include "ui/my_app.h"
#include "ui/page_main.h"
#include "ui/panels/pnl_header.h"
#include "ui/panels/pnl_list.h"
#include "ui/vl_application.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/m_event.h"
#include "vl_lib/ui/dialog_overlay.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_card.h"
#include "vl_lib/ui/item_draggable_area.h"

#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>
#include <QSplitterHandle>
#include <QTest>

#include <memory>
#include <optional>

namespace {

int leftWidth(const PageMain *page)
{
    return page->splitView()->sizes().value(0);
}

int rightWidth(const PageMain *page)
{
    return page->splitView()->sizes().value(1);
}

} // namespace

class TestPageMain : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowStartsAtItsMinimumSize();
    void themeFontCoversChineseTexts();
    void titleBar();
    void toolTips_data();
    void toolTips();
    void maximizeGoesByTheFlag();
    void doubleClickAsksTheWindow();
    void splitViewStartsAt300();
    void splitViewMinimumWidths_data();
    void splitViewMinimumWidths();
    void splitViewKeepsProportions();
    void updateAllRebuilds();
    void quitCancelledKeepsRunning();
    // Last: QCoreApplication::exit leaves the test's event loops marked as quitting.
    void quitConfirmedEndsTheLoopWithZero();

private:
    DialogOverlay *openQuitDialog();

    std::optional<Managers> m_managers;
    std::unique_ptr<MyApp> m_app;
    PageMain *m_page = nullptr;
};

void TestPageMain::init()
{
    m_managers.emplace();
    m_app = std::make_unique<MyApp>();
    m_app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    m_page = m_app->home();
    QVERIFY(m_page);
}

void TestPageMain::cleanup()
{
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

void TestPageMain::windowStartsAtItsMinimumSize()
{
    QCOMPARE(m_app->size(), QSize(1024, 576));
    QCOMPARE(m_app->minimumSize(), QSize(1024, 576));
    QVERIFY(m_app->windowFlags() & Qt::FramelessWindowHint);
    m_app->resize(800, 400);
    QCOMPARE(m_app->size(), QSize(1024, 576));
}

void TestPageMain::themeFontCoversChineseTexts()
{
    // The first installed family of the theme font draws every Chinese text itself,
    // without falling back glyph by glyph.
    const QFont font = VlApplication::themeFont();
    const QString family = QFontInfo(font).family();
    QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(family));
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QString &text : {QStringLiteral("退出程序吗?"), QStringLiteral("添加串口"),
                                QStringLiteral("自动应答管理"), QStringLiteral("软件设置")})
        for (QChar ch : text)
            QVERIFY2(raw.supportsCharacter(ch), qPrintable(family + QStringLiteral(": ") + ch));
}

void TestPageMain::titleBar()
{
    PnlHeader *header = m_page->header();
    QCOMPARE(header->height(), 60);
    QCOMPARE(header->titleLabel()->text(), QStringLiteral("Varnaline-V 1.05"));
    QCOMPARE(m_page->titleArea()->child(), header);
    // The three tool buttons, then the three window buttons, left to right.
    const QList<ItemButton *> order{header->addButton(),      header->autoReplyButton(),
                                    header->setupButton(),    header->minimizeButton(),
                                    header->maximizeButton(), header->quitButton()};
    for (int i = 1; i < order.size(); ++i)
        QVERIFY(order.at(i - 1)->x() < order.at(i)->x());
    for (ItemButton *button : order) {
        QCOMPARE(button->kind(), ItemButton::Kind::roundIcon);
        QCOMPARE(button->iconColor(), QColor::fromRgba(0xFF303133));
    }
    // The add button opens the add-port dialog.
    QTest::mouseClick(header->addButton(), Qt::LeftButton);
    DialogOverlay *dialog = UiSteps::waitForDialog(m_app.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("添加串口"));
    QTest::mouseClick(dialog->button(QStringLiteral("cancel")), Qt::LeftButton);
    QTRY_VERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
}

void TestPageMain::toolTips_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("add port") << 0 << "添加串口";
    QTest::newRow("auto-reply manager") << 1 << "自动应答管理";
    QTest::newRow("settings") << 2 << "软件设置";
    QTest::newRow("minimise") << 3 << "";
    QTest::newRow("maximise") << 4 << "";
    QTest::newRow("quit") << 5 << "";
}

void TestPageMain::toolTips()
{
    QFETCH(int, button);
    QFETCH(QString, toolTip);
    PnlHeader *header = m_page->header();
    const QList<ItemButton *> buttons{header->addButton(),      header->autoReplyButton(),
                                      header->setupButton(),    header->minimizeButton(),
                                      header->maximizeButton(), header->quitButton()};
    QCOMPARE(buttons.at(button)->toolTip(), toolTip);
}

void TestPageMain::maximizeGoesByTheFlag()
{
    PnlHeader *header = m_page->header();
    QCOMPARE(header->maximizeButton()->options().icon.name,
             QStringLiteral("assets/icons/maximize-2.svg"));
    QTest::mouseClick(header->maximizeButton(), Qt::LeftButton);
    QVERIFY(m_page->maximized());
    QTRY_VERIFY(m_app->isMaximized());
    QCOMPARE(header->maximizeButton()->options().icon.name,
             QStringLiteral("assets/icons/maximize-1.svg"));
    QTest::mouseClick(header->maximizeButton(), Qt::LeftButton);
    QVERIFY(!m_page->maximized());
    QTRY_VERIFY(!m_app->isMaximized());

    // Maximised by the system: the first press maximises again and only switches the
    // icon; the second restores.
    m_app->showMaximized();
    QTRY_VERIFY(m_app->isMaximized());
    QTest::mouseClick(header->maximizeButton(), Qt::LeftButton);
    QVERIFY(m_page->maximized());
    QVERIFY(m_app->isMaximized());
    QTest::mouseClick(header->maximizeButton(), Qt::LeftButton);
    QVERIFY(!m_page->maximized());
    QTRY_VERIFY(!m_app->isMaximized());
}

void TestPageMain::doubleClickAsksTheWindow()
{
    m_app->showMaximized();
    QTRY_VERIFY(m_app->isMaximized());
    QVERIFY(!m_page->maximized());
    QLabel *title = m_page->header()->titleLabel();
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!m_page->maximized());
    QTRY_VERIFY(!m_app->isMaximized());
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(m_page->maximized());
    QTRY_VERIFY(m_app->isMaximized());
    QCOMPARE(m_page->header()->maximizeButton()->options().icon.name,
             QStringLiteral("assets/icons/maximize-1.svg"));
}

void TestPageMain::splitViewStartsAt300()
{
    QCOMPARE(m_page->splitView()->handleWidth(), 5);
    QCOMPARE(leftWidth(m_page), 300);
    QCOMPARE(leftWidth(m_page) + rightWidth(m_page) + 5, m_page->splitView()->width());
    QCOMPARE(m_page->leftCard()->child(), m_page->listPane());
    QCOMPARE(m_page->rightCard()->child(), m_page->rightPane());
    QCOMPARE(m_page->leftCard()->options().color, QColor::fromRgba(0xFFE7E6E4));
}

void TestPageMain::splitViewMinimumWidths_data()
{
    QTest::addColumn<int>("dragTo");
    QTest::addColumn<int>("expectedLeft"); // -1: the right pane's minimum decides
    QTest::newRow("far left") << 20 << 280;
    QTest::newRow("far right") << 1000 << -1;
    QTest::newRow("in between") << 350 << 350;
}

void TestPageMain::splitViewMinimumWidths()
{
    QFETCH(int, dragTo);
    QFETCH(int, expectedLeft);
    MainSplitView *split = m_page->splitView();
    QSplitterHandle *handle = split->handle(1);
    const QPoint grip(2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, handle->mapFrom(split, QPoint(dragTo, grip.y())) + QPoint(2, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {},
                        handle->mapFrom(split, QPoint(dragTo, grip.y())) + QPoint(2, 0));
    const int total = split->width() - 5;
    QCOMPARE(leftWidth(m_page), expectedLeft < 0 ? total - 600 : expectedLeft);
    QVERIFY(leftWidth(m_page) >= 280);
    QVERIFY(rightWidth(m_page) >= 600);
}

void TestPageMain::splitViewKeepsProportions()
{
    const qreal share = qreal(leftWidth(m_page)) / (leftWidth(m_page) + rightWidth(m_page));
    m_app->resize(1600, 700);
    QTRY_COMPARE(m_page->splitView()->width(), 1600);
    const qreal wider = qreal(leftWidth(m_page)) / (leftWidth(m_page) + rightWidth(m_page));
    QVERIFY2(qAbs(wider - share) < 0.002, qPrintable(QString::number(wider)));
    QVERIFY(leftWidth(m_page) > 400);
    m_app->resize(1024, 576);
    QTRY_COMPARE(leftWidth(m_page), 300);
}

void TestPageMain::updateAllRebuilds()
{
    // The title bar is put out of step with the page; update_all rebuilds it from the page.
    m_page->header()->setMaximized(true);
    MEvent::instance().eventBusSend(MEventType::update_all);
    QTRY_VERIFY(!m_page->header()->maximized());
    // Hidden pages ignore it.
    m_page->header()->setMaximized(true);
    m_page->hide();
    MEvent::instance().eventBusSend(MEventType::update_all);
    QVERIFY(BusRecorder::waitForDelivery());
    QVERIFY(m_page->header()->maximized());
}

DialogOverlay *TestPageMain::openQuitDialog()
{
    QTest::mouseClick(m_page->header()->quitButton(), Qt::LeftButton);
    DialogOverlay *dialog = UiSteps::waitForDialog(m_app.get());
    if (UiSteps::messageOf(dialog) != QStringLiteral("退出程序吗?"))
        return nullptr;
    return dialog;
}

void TestPageMain::quitCancelledKeepsRunning()
{
    DialogOverlay *dialog = openQuitDialog();
    QVERIFY(dialog);
    QEventLoop loop;
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(dialog->button(QStringLiteral("cancel")), Qt::LeftButton);
        // The answer has been handled: the loop ends with 42 unless it ended it already.
        QMetaObject::invokeMethod(
            &loop, [&] { loop.exit(42); }, Qt::QueuedConnection);
    });
    QCOMPARE(loop.exec(), 42);
    QVERIFY(m_app->isVisible());
    QVERIFY(DialogOverlay::openOn(m_app.get()).isEmpty());
}

void TestPageMain::quitConfirmedEndsTheLoopWithZero()
{
    DialogOverlay *dialog = openQuitDialog();
    QVERIFY(dialog);
    QEventLoop loop;
    QTimer::singleShot(
        0, this, [&] { QTest::mouseClick(dialog->button(QStringLiteral("ok")), Qt::LeftButton); });
    QTimer::singleShot(3000, &loop, [&] { loop.exit(42); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestPageMain)
#include "tst_page_main.moc"
