// The receive view's styles and keyboard mode, drawn offscreen: colours, backgrounds and
// marks of style spans in the cells of their characters, a search match over a style, the
// caret where the device's cursor stands, and keys (Tab too) handed on instead of used.

#include "ui/items/item_recv_view.h"
#include "ui/my_text_controller.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/text/terminal_decoder.h"
#include "vl_lib/ui/m_color.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

class TestItemRecvView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void styleColoursInTheirCells();
    void matchColourOverStyle();
    void decodedLogLooksAsItsColours();
    void caretWhereTheCursorIs();
    void keyboardModeHandsKeysOn();

private:
    // Shows the controller's text; the view's image.
    QImage shown();
    // Pixels of a colour within the cell of character at (row, column).
    int pixelsIn(const QImage &image, int row, int column, QRgb colour, int tolerance = 40) const;

    std::optional<Managers> m_managers;
    MyTextControll m_ctrl;
    std::unique_ptr<QWidget> m_window;
    ItemRecvView *m_view = nullptr;
};

void TestItemRecvView::init()
{
    m_managers.emplace();
    m_ctrl.setText(QString());
    m_window = std::make_unique<QWidget>();
    m_window->resize(500, 200);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ItemRecvView(&m_ctrl);
    layout->addWidget(m_view);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestItemRecvView::cleanup()
{
    m_window.reset();
    m_managers.reset();
}

QImage TestItemRecvView::shown()
{
    m_view->textChanged();
    m_view->viewport()->repaint();
    return m_view->viewport()->grab().toImage();
}

int TestItemRecvView::pixelsIn(const QImage &image, int row, int column, QRgb colour,
                               int tolerance) const
{
    // The cell less a pixel at each side, where a neighbour's fill may reach.
    const QRect cell = m_view->cellRect(row, column).toAlignedRect().adjusted(1, 0, -1, 0);
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - qRed(colour)) + std::abs(c.green() - qGreen(colour)) +
                    std::abs(c.blue() - qBlue(colour)) <=
                tolerance)
                ++n;
        }
    }
    return n;
}

void TestItemRecvView::styleColoursInTheirCells()
{
    TextStyle red;
    red.fg = TextStyle::indexed(1);
    TextStyle onBlue;
    onBlue.bg = TextStyle::rgb(0, 0, 200);
    TextStyle invalid;
    invalid.set(TextStyle::Invalid, true);
    TextStyle inverse;
    inverse.set(TextStyle::Inverse, true);
    m_ctrl.setText(QStringLiteral("plain RED blue <E4> inv"),
                   {StyleSpan{6, 9, red}, StyleSpan{10, 14, onBlue}, StyleSpan{15, 19, invalid},
                    StyleSpan{20, 23, inverse}});
    const QImage image = shown();
    const QRgb redRgb = TextStyle::paletteColor(1);
    QCOMPARE(pixelsIn(image, 0, 0, redRgb), 0);
    QVERIFY(pixelsIn(image, 0, 6, redRgb) > 3);
    // A background fills the whole cell, also of a space-like glyph's blank part.
    const int cellArea = m_view->charWidthPx() * m_view->rowHeight();
    QVERIFY(pixelsIn(image, 0, 11, qRgb(0, 0, 200), 10) > cellArea / 2);
    QCOMPARE(pixelsIn(image, 0, 9, qRgb(0, 0, 200), 10), 0);
    QVERIFY(pixelsIn(image, 0, 15, ItemRecvView::kInvalidBg, 6) > cellArea / 3);
    QVERIFY(pixelsIn(image, 0, 16, ItemRecvView::kInvalidFg) > 3);
    // Inverse: the text's colour behind, white glyphs.
    QVERIFY(pixelsIn(image, 0, 21, MColor::fontMain().rgb(), 10) > cellArea / 2);
}

void TestItemRecvView::matchColourOverStyle()
{
    TextStyle green;
    green.fg = TextStyle::indexed(2);
    m_ctrl.setText(QStringLiteral("MM MM"), {StyleSpan{0, 5, green}});
    m_ctrl.setSearchStr(QStringLiteral("M "));
    const QImage image = shown();
    const QRgb current = MyTextControll::kCurrentMatch;
    QVERIFY(pixelsIn(image, 0, 1, current) > 3);
    QCOMPARE(pixelsIn(image, 0, 1, TextStyle::paletteColor(2)), 0);
    QVERIFY(pixelsIn(image, 0, 3, TextStyle::paletteColor(2)) > 3);
}

void TestItemRecvView::decodedLogLooksAsItsColours()
{
    // What the decoder makes of a coloured log line goes into the view as it is.
    TerminalDecoder::Options options;
    options.ansi = true;
    TerminalDecoder decoder(options);
    const DisplayPiece piece = decoder.decode("\x1b[0;31mE (12) fail\x1b[0m ok\r\n");
    m_ctrl.appendStyled(piece.text, piece.spans, 0, piece.retract);
    QCOMPARE(m_ctrl.text(), QStringLiteral("E (12) fail ok\r\n"));
    const QImage image = shown();
    QVERIFY(pixelsIn(image, 0, 0, TextStyle::paletteColor(1)) > 3);
    QCOMPARE(pixelsIn(image, 0, 12, TextStyle::paletteColor(1)), 0);
}

void TestItemRecvView::caretWhereTheCursorIs()
{
    m_ctrl.setText(QStringLiteral("$ ls\r\nabc"));
    m_view->textChanged();
    QVERIFY(m_view->caretRect().isEmpty());
    m_view->setKeyboardMode(true);
    QVERIFY(m_view->hasFocus());
    const int cw = m_view->charWidthPx();
    QCOMPARE(m_view->caretRect().top(), ItemRecvView::kPadding + m_view->rowHeight());
    QVERIFY(std::abs(m_view->caretRect().left() - (ItemRecvView::kPadding + 3 * cw)) <= 1);
    // The main colour at 150 of 255 over white.
    const QImage image = shown();
    QVERIFY(pixelsIn(image, 1, 3, qRgb(0x8c, 0xc5, 0xff), 30) > cw * m_view->rowHeight() / 2);
    // The device moved its cursor two characters back.
    m_ctrl.setCaretBack(2);
    m_view->viewport()->update();
    QCOMPARE(m_view->caretOffset(), 7);
    QVERIFY(std::abs(m_view->caretRect().left() - (ItemRecvView::kPadding + cw)) <= 1);
    m_view->setKeyboardMode(false);
    QVERIFY(m_view->caretRect().isEmpty());
}

void TestItemRecvView::keyboardModeHandsKeysOn()
{
    QSignalSpy typed(m_view, &ItemRecvView::typed);
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_A);
    QCOMPARE(typed.count(), 0);
    m_view->setKeyboardMode(true);
    QTest::keyClick(m_view, Qt::Key_A);
    QTest::keyClick(m_view, Qt::Key_Tab);
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(m_view, Qt::Key_Escape);
    // Ctrl+C comes after the press of Ctrl alone, which the view hands on too.
    QCOMPARE(typed.count(), 5);
    QCOMPARE(typed.takeAt(2).at(0).toInt(), int(Qt::Key_Control));
    QCOMPARE(typed.at(0).at(2).toString(), QStringLiteral("a"));
    QCOMPARE(typed.at(1).at(0).toInt(), int(Qt::Key_Tab));
    // Tab went to the device, not to the next widget.
    QVERIFY(m_view->hasFocus());
    QCOMPARE(typed.at(2).at(0).toInt(), int(Qt::Key_C));
    QCOMPARE(typed.at(2).at(1).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    QCOMPARE(typed.at(3).at(0).toInt(), int(Qt::Key_Escape));
    // Text from an input method comes with key 0.
    QInputMethodEvent input;
    input.setCommitString(QStringLiteral("温度"));
    QApplication::sendEvent(m_view, &input);
    QCOMPARE(typed.count(), 5);
    QCOMPARE(typed.at(4).at(0).toInt(), 0);
    QCOMPARE(typed.at(4).at(2).toString(), QStringLiteral("温度"));
}

QTEST_MAIN(TestItemRecvView)
#include "tst_item_recv_view.moc"
