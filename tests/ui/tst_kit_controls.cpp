// The control kit's controls: drop-down list, tab view, buttons, mouse region, draggable
// area, input rows and tinted icons.

#include "support/ui_steps.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/item_draggable_area.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_mouse_region.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/item_tab_view.h"
#include "vl_lib/ui/item_text_caret.h"
#include "vl_lib/ui/m_icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_METATYPE(QList<int>)

using UiSteps::hover;

namespace {

std::unique_ptr<QWidget> shownWindow(QWidget *content, QSize size = {400, 300})
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(content);
    layout->addStretch(1);
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

QStringList titles(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("COM%1").arg(i + 1);
    return list;
}

QList<QWidget *> pages(int count, QObject *owner)
{
    QList<QWidget *> list;
    for (int i = 0; i < count; ++i) {
        auto *page = new QWidget;
        QObject::connect(owner, &QObject::destroyed, page, [page] { delete page; });
        list << page;
    }
    return list;
}

} // namespace

class TestKitControls : public QObject {
    Q_OBJECT

private slots:
    void dropdownShownText_data();
    void dropdownShownText();
    void dropdownListRows();
    void dropdownAtMostTenRowsTall();
    void dropdownPopupFitsItsRows_data();
    void dropdownPopupFitsItsRows();
    void dropdownChoosing();
    void dropdownSelectedRowColour();

    void tabViewRequests_data();
    void tabViewRequests();
    void tabViewReportsUserChoice();

    void buttonsNeverTakeFocus();
    void buttonEmptyContentHasNoSize();
    void outlineErrorButtonColours();
    void buttonPressIsReported();

    void mouseRegionReports();
    void mouseRegionWithoutTapPassesClicks();

    void draggableAreaDoubleClickToggles();
    void draggableAreaDragMovesWindow();

    void rowTextFieldLabel_data();
    void rowTextFieldLabel();
    void fieldCursorInThemeColour();

    void iconsAreTintedSourceIn();
};

void TestKitControls::dropdownShownText_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("index");
    const QStringList rates{"9600", "115200"};
    QTest::newRow("among the items") << rates << "115200"
                                     << "115200" << 1;
    QTest::newRow("not among the items") << rates << "57600"
                                         << "" << -1;
    QTest::newRow("empty selection") << rates << ""
                                     << "" << -1;
    QTest::newRow("no items keeps the text") << QStringList() << "COM7"
                                             << "COM7" << -1;
}

void TestKitControls::dropdownShownText()
{
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    QFETCH(QString, shown);
    QFETCH(int, index);
    ItemDropdownButton dropdown(items, selected, 32);
    QCOMPARE(dropdown.shownText(), shown);
    QCOMPARE(dropdown.selectedIndex(), index);
    QCOMPARE(dropdown.height(), 32);
}

void TestKitControls::dropdownListRows()
{
    auto *dropdown = new ItemDropdownButton({"8", "7", "6"}, "7", 30);
    auto window = shownWindow(dropdown);
    dropdown->showPopup();
    QListWidget *list = dropdown->popupList();
    QVERIFY(list && dropdown->isPopupVisible());
    // Item, divider, item, divider, item: no divider after the last item.
    QCOMPARE(list->count(), 5);
    for (int row = 0; row < list->count(); ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        QCOMPARE(rect.height(), row % 2 ? 1 : 30);
        QCOMPARE(bool(list->item(row)->flags() & Qt::ItemIsEnabled), row % 2 == 0);
    }
    QCOMPARE(list->item(ItemDropdownButton::rowOfItem(2))->text(), QStringLiteral("6"));
    QCOMPARE(dropdown->popupList()->parentWidget()->width(), dropdown->width());
}

void TestKitControls::dropdownAtMostTenRowsTall()
{
    QStringList many;
    for (int i = 0; i < 14; ++i)
        many << QString::number(300 << i);
    auto *dropdown = new ItemDropdownButton(many, many.last(), 30);
    auto window = shownWindow(dropdown);
    dropdown->showPopup();
    QWidget *popup = dropdown->popupList()->parentWidget();
    QVERIFY(popup->height() <= 10 * 30 + 2);
    QVERIFY(popup->height() >= 10 * 30);
    QVERIFY(dropdown->popupList()->verticalScrollBar()->maximum() > 0);
    dropdown->hidePopup();

    // A short list is as tall as its rows and dividers.
    dropdown->setItems({"None", "Even", "Odd"}, "Odd");
    dropdown->showPopup();
    QCOMPARE(popup->height(), 3 * 30 + 2 + 2);
    QCOMPARE(dropdown->popupList()->verticalScrollBar()->maximum(), 0);
}

void TestKitControls::dropdownPopupFitsItsRows_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("one item") << QStringList{"/dev/ttyUSB0"} << 32;
    QTest::newRow("two items") << QStringList{"1", "2"} << 32;
    QTest::newRow("one item, tall rows") << QStringList{"list"} << 36;
}

void TestKitControls::dropdownPopupFitsItsRows()
{
    QFETCH(QStringList, items);
    QFETCH(int, rowHeight);
    auto *dropdown = new ItemDropdownButton(items, items.first(), rowHeight);
    auto window = shownWindow(dropdown);
    dropdown->showPopup();
    QListWidget *list = dropdown->popupList();
    QTRY_VERIFY(dropdown->isPopupVisible());
    // Rows, the dividers between them and the 1 px border: no empty band under the last row.
    const int rows = int(items.size()) * rowHeight + int(items.size()) - 1;
    QCOMPARE(list->parentWidget()->height(), rows + 2);
    QCOMPARE(list->viewport()->height(), rows);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    QCOMPARE(last.bottom() + 1, list->viewport()->height());
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
}

void TestKitControls::dropdownChoosing()
{
    auto *dropdown = new ItemDropdownButton({"1", "2"}, "", 32);
    QSignalSpy chosen(dropdown, &ItemDropdownButton::chosen);
    auto window = shownWindow(dropdown);
    QCOMPARE(dropdown->shownText(), QString());
    QTest::mouseClick(dropdown, Qt::LeftButton);
    QTRY_VERIFY(dropdown->isPopupVisible());
    QListWidget *list = dropdown->popupList();
    // A divider cannot be chosen.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QVERIFY(dropdown->isPopupVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QVERIFY(!dropdown->isPopupVisible());
    // Reported from the event loop, once.
    QCOMPARE(chosen.size(), 0);
    QVERIFY(chosen.wait());
    QCOMPARE(chosen, QList<QVariantList>{{QStringLiteral("2")}});
    QCOMPARE(dropdown->shownText(), QStringLiteral("2"));
}

void TestKitControls::dropdownSelectedRowColour()
{
    auto *dropdown = new ItemDropdownButton({"a", "b", "c"}, "b", 30);
    auto window = shownWindow(dropdown);
    dropdown->showPopup();
    QListWidget *list = dropdown->popupList();
    const QImage image = list->viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        return QColor(image.pixel(rect.left() + 3, rect.top() + 3));
    };
    QCOMPARE(colourAt(ItemDropdownButton::rowOfItem(1)), QColor::fromRgba(0xFFECF5FF));
    QCOMPARE(colourAt(ItemDropdownButton::rowOfItem(0)), QColor(Qt::white));
}

void TestKitControls::tabViewRequests_data()
{
    // Each step rebuilds with a number of tabs and a requested index; the user may pick a
    // tab first (-1: no pick). Expected: the selected tab after the step.
    QTest::addColumn<QList<int>>("tabCounts");
    QTest::addColumn<QList<int>>("userPicks");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("new request applies")
        << QList<int>{3, 3} << QList<int>{-1, -1} << QList<int>{0, 2} << QList<int>{0, 2};
    QTest::newRow("same request twice applies once")
        << QList<int>{3, 3} << QList<int>{-1, 1} << QList<int>{2, 2} << QList<int>{2, 1};
    QTest::newRow("different request after a pick applies")
        << QList<int>{3, 3} << QList<int>{-1, 1} << QList<int>{2, 0} << QList<int>{2, 0};
    QTest::newRow("out of range ignored")
        << QList<int>{3, 3} << QList<int>{-1, -1} << QList<int>{1, 5} << QList<int>{1, 1};
    QTest::newRow("more tabs start at the first")
        << QList<int>{2, 3} << QList<int>{-1, -1} << QList<int>{1, 1} << QList<int>{1, 0};
    QTest::newRow("more tabs with a new request")
        << QList<int>{2, 3} << QList<int>{-1, -1} << QList<int>{1, 2} << QList<int>{1, 2};
    QTest::newRow("fewer tabs start at the first")
        << QList<int>{3, 2} << QList<int>{-1, -1} << QList<int>{2, 2} << QList<int>{2, 0};
    QTest::newRow("none before the first application")
        << QList<int>{2} << QList<int>{-1} << QList<int>{-1} << QList<int>{0};
}

void TestKitControls::tabViewRequests()
{
    QFETCH(QList<int>, tabCounts);
    QFETCH(QList<int>, userPicks);
    QFETCH(QList<int>, requests);
    QFETCH(QList<int>, selected);
    QObject owner;
    QList<int> reported;
    auto *view = new ItemTabView();
    QObject::connect(view, &ItemTabView::currentChanged, &owner,
                     [&](int index) { reported << index; });
    auto window = shownWindow(view);
    for (int step = 0; step < tabCounts.size(); ++step) {
        if (userPicks.at(step) >= 0)
            QTest::mouseClick(view->tabBar(), Qt::LeftButton, {},
                              view->tabBar()->tabRect(userPicks.at(step)).center());
        const QList<QWidget *> stepPages = pages(tabCounts.at(step), &owner);
        view->setTabs(titles(tabCounts.at(step)), stepPages, requests.at(step));
        QCOMPARE(view->count(), tabCounts.at(step));
        QCOMPARE(view->currentIndex(), selected.at(step));
        QCOMPARE(view->currentPage(), stepPages.at(selected.at(step)));
        if (!reported.isEmpty())
            QCOMPARE(reported.last(), view->currentIndex());
    }
}

void TestKitControls::tabViewReportsUserChoice()
{
    QObject owner;
    auto *view = new ItemTabView();
    QSignalSpy reported(view, &ItemTabView::currentChanged);
    view->setTabs(titles(3), pages(3, &owner), 0);
    auto window = shownWindow(view);
    QCOMPARE(view->currentIndex(), 0);
    QCOMPARE(view->lastAppliedIndex(), 0);
    // The first set of tabs selects the first one, which is reported.
    QCOMPARE(reported, QList<QVariantList>{{0}});
    reported.clear();
    QTest::mouseClick(view->tabBar(), Qt::LeftButton, {}, view->tabBar()->tabRect(2).center());
    QCOMPARE(reported, QList<QVariantList>{{2}});
    // A pick does not count as applied.
    QCOMPARE(view->lastAppliedIndex(), 0);
    // Renaming keeps the selection (same number of tabs).
    view->setTabs({"A", "B", "C"}, pages(3, &owner), 0);
    QCOMPARE(view->currentIndex(), 2);
    QCOMPARE(view->tabBar()->tabText(2), QStringLiteral("C"));
    QCOMPARE(view->tabBar()->focusPolicy(), Qt::NoFocus);
}

void TestKitControls::buttonsNeverTakeFocus()
{
    std::vector<std::unique_ptr<ItemButton>> buttons;
    buttons.emplace_back(ItemButton::text("a"));
    buttons.emplace_back(ItemButton::outline("a", MColorType::warn));
    buttons.emplace_back(ItemButton::elevation("a"));
    buttons.emplace_back(ItemButton::roundIcon({"assets/hex.svg", {}, 22}));
    QCOMPARE(buttons[0]->kind(), ItemButton::Kind::text);
    QCOMPARE(buttons[1]->kind(), ItemButton::Kind::outline);
    QCOMPARE(buttons[2]->kind(), ItemButton::Kind::elevation);
    QCOMPARE(buttons[3]->kind(), ItemButton::Kind::roundIcon);
    for (const auto &button : buttons)
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void TestKitControls::buttonEmptyContentHasNoSize()
{
    ItemButton empty{QString()};
    QCOMPARE(empty.sizeHint(), QSize(0, 0));
    ItemButton labelled(QStringLiteral("确定"));
    QVERIFY(!labelled.sizeHint().isEmpty());
}

void TestKitControls::outlineErrorButtonColours()
{
    std::unique_ptr<ItemButton> button(
        ItemButton::outline(QStringLiteral("删除"), MColorType::error));
    button->resize(button->sizeHint());
    const QImage image = button->grab().toImage();
    const QColor error = QColor::fromRgba(0xFFF56C6C);
    // The border: the middle of the left edge.
    QCOMPARE(QColor(image.pixel(0, image.height() / 2)).rgb(), error.rgb());
    // The label: some pixel inside is drawn in exactly that colour.
    bool labelInError = false;
    for (int x = 8; x < image.width() - 8 && !labelInError; ++x)
        for (int y = 4; y < image.height() - 4 && !labelInError; ++y)
            labelInError = image.pixel(x, y) == error.rgb();
    QVERIFY(labelInError);
}

void TestKitControls::buttonPressIsReported()
{
    auto *button = new ItemButton(QStringLiteral("确定"));
    QSignalSpy presses(button, &ItemButton::clicked);
    auto window = shownWindow(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(presses.size(), 1);
    QVERIFY(!button->hasFocus());
}

void TestKitControls::mouseRegionReports()
{
    ItemMouseRegionOptions options;
    options.cursor = Qt::IBeamCursor;
    options.secondaryTap = true;
    auto *label = new QLabel(QStringLiteral("card"));
    label->setMinimumSize(100, 40);
    auto *region = new ItemMouseRegion(label, options);
    QSignalSpy taps(region, &ItemMouseRegion::tapped);
    QSignalSpy enters(region, &ItemMouseRegion::hovered);
    QSignalSpy secondary(region, &ItemMouseRegion::secondaryTapped);
    auto window = shownWindow(region);
    QCOMPARE(region->cursor().shape(), Qt::IBeamCursor);

    // Clicks on the child (a label, which takes none) are the region's.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(taps.size(), 1);
    QTest::mouseClick(region, Qt::RightButton, {}, QPoint(25, 12));
    QCOMPARE(taps.size(), 1);
    QCOMPARE(secondary.size(), 1);
    const auto details = secondary.first().first().value<TapDetails>();
    QCOMPARE(details.localPosition, QPointF(25, 12));
    QCOMPARE(details.globalPosition, QPointF(region->mapToGlobal(QPoint(25, 12))));

    enters.clear();
    hover(region, true);
    QVERIFY(enters.size() >= 2); // the enter and every move
    QVERIFY(!enters.contains(QVariantList{false}));
    hover(region, false);
    QCOMPARE(enters.last(), QVariantList{false});

    // A press released outside is no tap.
    QTest::mousePress(region, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(region, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(taps.size(), 1);
}

void TestKitControls::mouseRegionWithoutTapPassesClicks()
{
    ItemMouseRegionOptions noTap;
    noTap.tap = false;
    auto *inner = new ItemMouseRegion(new QLabel(QStringLiteral("inner")), noTap);
    auto *outer = new ItemMouseRegion(inner);
    QSignalSpy innerTaps(inner, &ItemMouseRegion::tapped);
    QSignalSpy outerTaps(outer, &ItemMouseRegion::tapped);
    auto window = shownWindow(outer);
    QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(outerTaps.size(), 1);
    QCOMPARE(innerTaps.size(), 0);
    inner->setTapEnabled(true);
    QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(outerTaps.size(), 1);
    QCOMPARE(innerTaps.size(), 1);
}

void TestKitControls::draggableAreaDoubleClickToggles()
{
    auto *title = new QLabel(QStringLiteral("Varnaline"));
    auto *area = new ItemDraggableArea(title);
    QSignalSpy reported(area, &ItemDraggableArea::maximizedChanged);
    auto window = shownWindow(area);
    QVERIFY(!window->isMaximized());
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(reported, QList<QVariantList>{{true}});
    QTRY_VERIFY(window->isMaximized());
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(reported, (QList<QVariantList>{{true}, {false}}));
    QTRY_VERIFY(!window->isMaximized());
    // A control inside keeps its own double click.
    auto *button = new ItemButton(QStringLiteral("x"), {}, title);
    button->show();
    QTest::mouseDClick(button, Qt::LeftButton);
    QCOMPARE(reported.size(), 2);
}

void TestKitControls::draggableAreaDragMovesWindow()
{
    auto *title = new QLabel(QStringLiteral("Varnaline"));
    title->setMinimumSize(200, 40);
    auto *area = new ItemDraggableArea(title);
    auto window = shownWindow(area);
    const QPoint start = window->pos();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(title, QPoint(40, 10));
    QTest::mouseMove(title, QPoint(70, 30));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(70, 30));
    // Under a window system the system moves it; offscreen the area follows the pointer.
    if (window->windowHandle()->startSystemMove())
        QSKIP("the window system moves the window");
    QVERIFY(window->pos() != start);
}

void TestKitControls::rowTextFieldLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<bool>("hasLabel");
    QTest::addColumn<int>("shownWidth");
    QTest::newRow("fixed width") << "名称:" << 80 << true << 80;
    QTest::newRow("natural width") << "名称:" << -1 << true << -1;
    QTest::newRow("empty label takes no room") << "" << -1 << false << 0;
    QTest::newRow("empty label with width") << "" << 60 << true << 60;
}

void TestKitControls::rowTextFieldLabel()
{
    QFETCH(QString, label);
    QFETCH(int, labelWidth);
    QFETCH(bool, hasLabel);
    QFETCH(int, shownWidth);
    ItemRowTextFieldOptions options;
    options.labelWidth = labelWidth;
    auto *row = new ItemRowTextField(QStringLiteral("50"), label, options);
    auto window = shownWindow(row);
    QCOMPARE(row->label() != nullptr, hasLabel);
    if (hasLabel && shownWidth >= 0)
        QCOMPARE(row->label()->width(), shownWidth);
    if (hasLabel && shownWidth < 0)
        QCOMPARE(row->label()->width(), row->label()->sizeHint().width());
    const int fieldLeft = row->lineEdit()->geometry().left();
    QCOMPARE(fieldLeft, hasLabel ? row->label()->width() : 0);
    QCOMPARE(row->lineEdit()->height(), 32);
    QCOMPARE(row->text(), QStringLiteral("50"));
}

void TestKitControls::fieldCursorInThemeColour()
{
    auto *row = new ItemRowTextField(QStringLiteral("abc"), QStringLiteral("名称:"));
    auto window = shownWindow(row);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QLineEdit *field = row->lineEdit();
    ItemTextCaret *caret = ItemTextCaret::of(field);
    QVERIFY(caret);
    field->clearFocus();
    QVERIFY(!caret->isShown());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QVERIFY(caret->isShown());

    // The cursor, right after the text, in fontNormal; nowhere Qt's own black one.
    const QImage image = field->grab().toImage();
    const QRect at = caret->caretRect();
    const QColor cursor = MColor::fontNormal();
    for (int y = at.top() + 1; y < at.bottom(); ++y)
        QCOMPARE(QColor(image.pixel(at.left(), y)).rgb(), cursor.rgb());
    int textRight = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel(image.pixel(x, y));
            QVERIFY2(pixel.rgb() != QColor(Qt::black).rgb(),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            if (x != at.left() && pixel.lightness() < 128 && x > 8 && x < image.width() - 8)
                textRight = x;
        }
    QVERIFY2(
        textRight < at.left() && at.left() <= textRight + 4,
        qPrintable(QStringLiteral("text ends at %1, cursor at %2").arg(textRight).arg(at.left())));
    // It follows the cursor, blinks, and is gone without the focus.
    QTest::keyClick(field, Qt::Key_Home);
    QVERIFY(caret->caretRect().left() < at.left() - 10);
    QTRY_VERIFY(!caret->isShown());
    QTRY_VERIFY(caret->isShown());
    field->clearFocus();
    QVERIFY(!caret->isShown());
}

void TestKitControls::iconsAreTintedSourceIn()
{
    const QColor tint = QColor::fromRgba(0xFF3C9CFF);
    const QPixmap picture = MIcons::tinted(QStringLiteral("assets/hex.svg"), tint, 22, 2.0);
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.size(), QSize(44, 44));
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++opaque;
                QCOMPARE(QColor(pixel).rgb(), tint.rgb());
            } else if (qAlpha(pixel) == 0) {
                ++clear;
            }
        }
    QVERIFY(opaque > 20);
    QVERIFY(clear > 20);
    // Cached per name, colour, size and ratio.
    QCOMPARE(MIcons::tinted("assets/hex.svg", tint, 22, 2.0).cacheKey(), picture.cacheKey());
    QVERIFY(MIcons::tinted(":/assets/hex.svg", Qt::red, 22, 2.0).cacheKey() != picture.cacheKey());
    // The logo stays in its own colours when no tint is given.
    const QImage logo = MIcons::tinted("assets/icons/logo.png", QColor(), 32, 1.0).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (qAlpha(logo.pixel(x, y)) == 255)
                colours.insert(logo.pixel(x, y));
    QVERIFY(colours.size() > 1);
}

QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
