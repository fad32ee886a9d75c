// The icon button: tooltip only with a message, highlight and hand cursor only while
// active, taps reported only while active, clicks that never reach what lies below, and
// the kit's tooltip look.

#include "ui/items/item_icon_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

class TestItemIconBtn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void toolTipAndCursor_data();
    void toolTipAndCursor();
    void highlightOnlyWhenActive_data();
    void highlightOnlyWhenActive();
    void tooltipLook();
    void clicksStopAtTheButton_data();
    void clicksStopAtTheButton();

private:
    ItemIconBtn *make(bool active, const QString &toolTip);

    std::unique_ptr<QWidget> m_window;
};

void TestItemIconBtn::initTestCase()
{
    MStyles::installTooltipLook();
}

void TestItemIconBtn::cleanup()
{
    QToolTip::hideText();
    m_window.reset();
}

ItemIconBtn *TestItemIconBtn::make(bool active, const QString &toolTip)
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(m_window.get());
    auto *button = new ItemIconBtn({"assets/clean.svg", MColor::main(), 22}, 34, 34, toolTip);
    button->setActive(active);
    layout->addWidget(button);
    m_window->resize(120, 80);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("window not exposed");
    return button;
}

void TestItemIconBtn::toolTipAndCursor_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("active with tooltip") << true << "清零";
    QTest::newRow("active without tooltip") << true << "";
    QTest::newRow("inert with tooltip") << false << "接收计数";
    QTest::newRow("inert without tooltip") << false << "";
}

void TestItemIconBtn::toolTipAndCursor()
{
    QFETCH(bool, active);
    QFETCH(QString, toolTip);
    ItemIconBtn *button = make(active, toolTip);
    QSignalSpy taps(button, &ItemIconBtn::tapped);
    QCOMPARE(button->size(), QSize(34, 34));
    QCOMPARE(button->content()->toolTip(), toolTip);
    QCOMPARE(button->region()->cursor().shape(), active ? Qt::PointingHandCursor : Qt::ArrowCursor);

    // Asking for the tooltip shows it only when there is a message; the request is
    // answered while it is handled.
    const QPoint at(10, 10);
    QHelpEvent help(QEvent::ToolTip, at, button->content()->mapToGlobal(at));
    QCoreApplication::sendEvent(button->content(), &help);
    if (toolTip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), toolTip);
    }

    QTest::mouseClick(button->content(), Qt::LeftButton, {}, at);
    QCOMPARE(taps.size(), active ? 1 : 0);
}

void TestItemIconBtn::highlightOnlyWhenActive_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active") << true;
    QTest::newRow("inactive") << false;
}

void TestItemIconBtn::highlightOnlyWhenActive()
{
    QFETCH(bool, active);
    ItemIconBtn *button = make(active, QString());
    const QImage before = button->content()->grab().toImage();
    QEnterEvent enter(QPointF(5, 17), QPointF(5, 17), QPointF());
    QCoreApplication::sendEvent(button->region(), &enter);
    QCOMPARE(button->hovered(), active);
    const QImage hovered = button->content()->grab().toImage();
    QCOMPARE(hovered != before, active);
    if (active) {
        // Inside the round box, off the icon: the main colour at alpha 40 over the window.
        const QColor fill(hovered.pixel(hovered.width() / 2, 3));
        QVERIFY2(fill.blue() > fill.red(), qPrintable(fill.name()));
        // The corners stay clear: the box is round.
        QCOMPARE(hovered.pixel(0, 0), before.pixel(0, 0));
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button->region(), &leave);
    QVERIFY(!button->hovered());
    QCOMPARE(button->content()->grab().toImage(), before);

    // Turning inactive drops the highlight and the hand cursor.
    if (active) {
        QCoreApplication::sendEvent(button->region(), &enter);
        button->setActive(false);
        QVERIFY(!button->hovered());
        QCOMPARE(button->region()->cursor().shape(), Qt::ArrowCursor);
    }
}

void TestItemIconBtn::tooltipLook()
{
    ItemIconBtn *button = make(true, QStringLiteral("设置"));
    const QPoint at(10, 10);
    QHelpEvent help(QEvent::ToolTip, at, button->content()->mapToGlobal(at));
    QCoreApplication::sendEvent(button->content(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QWidget *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    QVERIFY(tip);
    const QImage image = tip->grab().toImage();
    // Filled infoLight, bordered info (the border's straight part, away from the corners).
    QCOMPARE(QColor(image.pixel(3, image.height() - 3)).rgb(), MColor::infoLight().rgb());
    QCOMPARE(QColor(image.pixel(image.width() / 2, 0)).rgb(), MColor::info().rgb());
    QCOMPARE(tip->palette().color(QPalette::WindowText).rgb(), MColor::fontMain().rgb());
}

namespace {

// What the button sits on (a port card, say): counts the clicks that reach it.
class ClickCounter : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

} // namespace

void TestItemIconBtn::clicksStopAtTheButton_data()
{
    QTest::addColumn<bool>("withTap");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::newRow("active, left click") << true << Qt::LeftButton;
    QTest::newRow("inert, left click") << false << Qt::LeftButton;
    QTest::newRow("inert, right click") << false << Qt::RightButton;
}

void TestItemIconBtn::clicksStopAtTheButton()
{
    QFETCH(bool, withTap);
    QFETCH(Qt::MouseButton, mouseButton);
    ItemIconBtn *button = make(withTap, QString());
    auto *below = new ClickCounter();
    auto *layout = new QHBoxLayout(below);
    delete m_window->layout()->replaceWidget(button, below);
    layout->addWidget(button);
    layout->addStretch(1);
    below->show();
    QTRY_VERIFY(button->isVisible() && button->content()->width() > 0);
    QSignalSpy taps(button, &ItemIconBtn::tapped);

    const QPoint centre = button->content()->rect().center();
    QTest::mouseClick(button->content(), mouseButton, {}, centre);
    QCOMPARE(taps.count(), withTap && mouseButton == Qt::LeftButton ? 1 : 0);
    QTest::mouseDClick(button->content(), mouseButton, {}, centre);
    QCOMPARE(below->presses, 0);
    QCOMPARE(below->releases, 0);
    // Beside the button the surface takes the click.
    QTest::mouseClick(below, mouseButton, {}, QPoint(below->width() - 3, 3));
    QCOMPARE(below->presses, 1);
}

QTEST_MAIN(TestItemIconBtn)
#include "tst_item_icon_btn.moc"
