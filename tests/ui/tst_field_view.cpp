// The field view: which bytes a stretch of the receive text shows (hex pairs, text characters,
// without the heads of time stamps and tags, their line feeds and notes), the table of what 1
// to 8 bytes read as with the checks a frame's end matches, copying it, and the view in the
// terminal panel: a drag over received hex bytes or a triple click on a frame's line shows
// them, clear of the selected rows.

#include "support/terminal_window.h"
#include "support/ui_steps.h"
#include "ui/items/item_field_view.h"
#include "ui/items/item_recv_view.h"
#include "ui/selection_bytes.h"
#include "vl_lib/com/managers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(SelectionBytes::Format)

class TestFieldView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectionBytes_data();
    void selectionBytes();
    void tableOfValues_data();
    void tableOfValues();
    void longSelection();
    void matchingChecks();
    void copyAndClose();
    void dragOverReceivedBytes();
    void tripleClickTakesTheFrame();

private:
    // The point of the receive view's viewport at the text offset (first rows only).
    QPoint pointAt(qsizetype offset) const;
    void drag(qsizetype from, qsizetype to);
    // The text of the table's cell in the row whose first cell reads name.
    static QString cellOf(const ItemFieldView &view, const QString &name, int column);

    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    TerminalWindow m_term;
};

void TestFieldView::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestFieldView::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    QVERIFY(m_term.openClosedPort());
}

void TestFieldView::cleanup()
{
    m_term.close();
    m_managers.reset();
}

void TestFieldView::selectionBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected"); // the selection: the first run of '^' under text
    QTest::addColumn<SelectionBytes::Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    const SelectionBytes::Format hex{true, false};
    const SelectionBytes::Format hexHeads{true, true};
    const SelectionBytes::Format text{false, false};
    const SelectionBytes::Format textHeads{false, true};
    const auto b = [](const char *h) { return QByteArray::fromHex(h); };
    QTest::newRow("hex pairs") << "01 03 04 f5 c3"
                               << "   ^^^^^^^^" << hex << b("0304f5");
    QTest::newRow("half pairs are whole") << "01 03 04 f5 c3"
                                          << "    ^^^^^^^^^" << hex << b("0304f5c3");
    QTest::newRow("frames that abut") << "01 0203 04"
                                      << "   ^^^^   " << hex << b("0203");
    QTest::newRow("a pair cut in a run") << "01 0203 04"
                                         << "    ^^    " << hex << b("0203");
    QTest::newRow("heads left out")
        << "[12:00:00.000 RECV:]01 03\n[12:00:00.010 SEND:]0a 0b\n"
        << "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^" << hexHeads << b("01030a0b");
    QTest::newRow("selection starting in a head")
        << "[12:00:00.000]ab cd\n[12:00:00.010]ef\n"
        << "      ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^" << hexHeads << b("abcdef");
    QTest::newRow("notes left out") << "01 02\n*** 未发送: CRC-99 ***\n03"
                                    << "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^" << hex << b("010203");
    QTest::newRow("text") << "AT\r\nOK"
                          << "^^^^^^" << text << QByteArray("AT\r\nOK");
    QTest::newRow("latin-1 characters")
        << QString::fromLatin1("\xe4\xff\x01") << "^^^" << text << b("e4ff01");
    // With heads, a frame's own line feed is a byte, the one the display adds is not.
    QTest::newRow("text heads") << "[RECV:]AT\n\n[RECV:]OK\n"
                                << "^^^^^^^^^^^^^^^^^^^^^^" << textHeads << QByteArray("AT\nOK");
    QTest::newRow("text heads, part of a frame")
        << "[12:00:00.000]hello\n"
        << "                ^^^^^" << textHeads << QByteArray("llo");
    QTest::newRow("bracket in text without heads") << "[RECV:]x"
                                                   << "^^^^^^^^" << text << QByteArray("[RECV:]x");
    // The mark of a frame whose check did not match is no byte, with heads or without.
    QTest::newRow("marked frames, hex heads")
        << QStringLiteral("\u2717 [RECV:]01 02\n[RECV:]03\n\u2717 [RECV:]04\n")
        << "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^" << hexHeads << b("01020304");
    QTest::newRow("marked frame, text heads")
        << QStringLiteral("\u2717 [RECV:]AT\n\n[RECV:]OK\n") << "^^^^^^^^^^^^^^^^^^^^^^^^"
        << textHeads << QByteArray("AT\nOK");
    QTest::newRow("marked frame, hex")
        << QStringLiteral("01 02\u271703 04") << "  ^^^^^^^^^" << hex << b("020304");
    QTest::newRow("marked frame, text")
        << QStringLiteral("ab\u2717cd") << "^^^^^" << text << QByteArray("abcd");
    QTest::newRow("nothing") << "01 02"
                             << "  " << hex << QByteArray();
    // Decoded text: a character maps to its bytes in the entry's encoding, the marker of an
    // invalid byte to that byte, a control symbol to its control character.
    const SelectionBytes::Format utf8{false, false, TextEncoding::Utf8, false};
    const SelectionBytes::Format utf8Heads{false, true, TextEncoding::Utf8, false};
    const SelectionBytes::Format gb{false, false, TextEncoding::Gb18030, false};
    const SelectionBytes::Format utf8Symbols{false, false, TextEncoding::Utf8, true};
    QTest::newRow("utf-8 characters")
        << QStringLiteral("a\u00e9\u4e2d") << "^^^" << utf8 << b("61c3a9e4b8ad");
    QTest::newRow("utf-8 character outside the BMP")
        << QStringLiteral("x\U0001F600y") << "^^^^" << utf8 << b("78f09f988079");
    QTest::newRow("utf-8, half a surrogate pair selected")
        << QStringLiteral("x\U0001F600y") << " ^  " << utf8 << b("f09f9880");
    QTest::newRow("utf-8 heads") << QStringLiteral("[RECV:]\u00b0C\n\u2717 [RECV:]\u00b5\n")
                                 << "^^^^^^^^^^^^^^^^^^^^^^^^" << utf8Heads << b("c2b043c2b5");
    QTest::newRow("invalid bytes")
        << QStringLiteral("a\xdcff\xdc80") + u'b' << "^^^^" << utf8 << b("61ff8062");
    QTest::newRow("gb18030 characters")
        << QStringLiteral("\u4e2d\u6587A") << "^^^" << gb << b("d6d0cec441");
    QTest::newRow("control symbols")
        << QStringLiteral("\u2402x\u240d\u2421") << "^^^^" << utf8Symbols << b("02780d7f");
    QTest::newRow("symbols as text without control symbols")
        << QStringLiteral("\u2402") << "^" << utf8 << b("e29082");
}

void TestFieldView::selectionBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(SelectionBytes::Format, format);
    const qsizetype from = selected.indexOf(u'^');
    const qsizetype to = from < 0 ? 0 : selected.lastIndexOf(u'^') + 1;
    QTEST(SelectionBytes::of(text, std::max<qsizetype>(from, 0), to, format), "bytes");
    // Either end first.
    QTEST(SelectionBytes::of(text, to, std::max<qsizetype>(from, 0), format), "bytes");
}

QString TestFieldView::cellOf(const ItemFieldView &view, const QString &name, int column)
{
    const QTableWidget *table = view.table();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == name)
            return table->item(r, column) ? table->item(r, column)->text() : QString();
    }
    return QStringLiteral("<no row %1>").arg(name);
}

void TestFieldView::tableOfValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows"); // the first cells, top to bottom
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("highFirst");
    QTest::addColumn<QString>("lowFirst");
    const QStringList thirtyTwo{"float32",       "uint32",       "int32",  "float32 字交换",
                                "uint32 字交换", "int32 字交换", "uint16", "int16",
                                "uint8",         "int8",         "位"};
    QTest::newRow("one byte") << QByteArray::fromHex("80") << QStringList{"uint8", "int8", "位"}
                              << "int8"
                              << "-128"
                              << "";
    QTest::newRow("float32 low word first")
        << QByteArray::fromHex("f5c34048") << thirtyTwo << "float32 字交换"
        << "3.14"
        << "-490.56445";
    QTest::newRow("float32 high word first")
        << QByteArray::fromHex("4048f5c3") << thirtyTwo << "float32"
        << "3.14"
        << "-490.56445";
    QTest::newRow("three bytes") << QByteArray::fromHex("fffe01")
                                 << QStringList{"uint16", "int16", "uint8", "int8", "位"} << "int16"
                                 << "-2"
                                 << "-257";
    QTest::newRow("bits") << QByteArray::fromHex("41ff")
                          << QStringList{"uint16", "int16", "uint8", "int8", "位"} << "位"
                          << "01000001 11111111"
                          << "";
}

void TestFieldView::tableOfValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, row);
    ItemFieldView view;
    view.showBytes(bytes);
    QVERIFY(view.isVisibleTo(nullptr) || !view.isHidden());
    QStringList names;
    for (int r = 0; r < view.table()->rowCount(); ++r)
        names.append(view.table()->item(r, 0)->text());
    QCOMPARE(names, rows);
    QTEST(cellOf(view, row, 1), "highFirst");
    QTEST(cellOf(view, row, 2), "lowFirst");
    QCOMPARE(view.title()->text().section(u':', 1).trimmed(),
             QString::fromLatin1(bytes.toHex(' ')));
    // One-byte values and the bits span both order columns.
    QCOMPARE(view.table()->columnSpan(int(rows.size()) - 1, 1), 2);
}

void TestFieldView::longSelection()
{
    ItemFieldView view;
    view.showBytes(QByteArray::fromHex("0102030405060708090a"));
    QVERIFY(!view.isHidden());
    QVERIFY(view.table()->isHidden());
    QCOMPARE(view.title()->text(), QStringLiteral("10 字节: 01 02 03 04 05 06 07 08 …"));
    view.showBytes({});
    QVERIFY(view.isHidden());
}

void TestFieldView::matchingChecks()
{
    ItemFieldView view;
    view.showBytes(QByteArray::fromHex("01030000000ac5cd"));
    QCOMPARE(view.matches()->text(),
             QStringLiteral("末尾校验匹配: XOR8; CRC-16/MODBUS, 低字节在前"));
    view.showBytes(QByteArray("123456789") + QByteArray::fromHex("31c3"));
    QCOMPARE(view.matches()->text(), QStringLiteral("末尾校验匹配: CRC-16/XMODEM, 高字节在前"));
    view.showBytes(QByteArray::fromHex("010205"));
    QCOMPARE(view.matches()->text(), QStringLiteral("末尾校验匹配: 无"));
    QVERIFY(!view.matches()->isHidden());
    // Two bytes are no frame with a check.
    view.showBytes(QByteArray::fromHex("0101"));
    QVERIFY(view.matches()->isHidden());
    view.showBytes(QByteArray(ItemFieldView::kMaxMatchBytes + 1, 'x'));
    QCOMPARE(view.matches()->text(), QStringLiteral("校验匹配: 超过 4096 字节, 未查找"));
}

void TestFieldView::copyAndClose()
{
    ItemFieldView view;
    view.resize(ItemFieldView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.showBytes(QByteArray::fromHex("f5c34048"));
    QApplication::clipboard()->clear();
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("4 字节: f5 c3 40 48"));
    QVERIFY(lines.contains(QStringLiteral("float32 字交换\t3.14\t-490.56445")));
    QVERIFY(lines.contains(QStringLiteral("位\t11110101 11000011 01000000 01001000")));
    QCOMPARE(lines.last(), QStringLiteral("末尾校验匹配: 无"));
    // Ctrl+C copies the selected cells, a row a line.
    QTableWidget *table = view.table();
    table->setFocus();
    table->setRangeSelected(QTableWidgetSelectionRange(3, 1, 4, 2), true);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("3.14\t-490.56445\n1078523331\t3287631936"));
    QTest::mouseClick(view.closeButton(), Qt::LeftButton);
    QVERIFY(view.isHidden());
}

QPoint TestFieldView::pointAt(qsizetype offset) const
{
    ItemRecvView *view = m_term.panel->recvView();
    const qint64 row = view->rowOfOffset(offset);
    const int y = ItemRecvView::kPadding + int(row) * view->rowHeight() + view->rowHeight() / 2;
    for (int x = 0; x < view->viewport()->width(); ++x) {
        if (view->offsetAt(QPoint(x, y)) == offset)
            return QPoint(x, y);
    }
    return {-1, -1};
}

void TestFieldView::drag(qsizetype from, qsizetype to)
{
    QWidget *viewport = m_term.panel->recvView()->viewport();
    const QPoint a = pointAt(from);
    const QPoint b = pointAt(to);
    QTest::mousePress(viewport, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, b, viewport->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
}

void TestFieldView::dragOverReceivedBytes()
{
    m_term.com->options.recvHex = true;
    m_term.com->options.recvTimeFlag = true;
    m_term.com->didRecved(QByteArray::fromHex("010304f5c340487ae8"));
    m_term.com->didRecved(QByteArray::fromHex("010304"));
    const QString line = QStringLiteral("01 03 04 f5 c3 40 48 7a e8");
    QTRY_VERIFY(m_term.panel->recvController().text().contains(line));
    const QString &shown = m_term.panel->recvController().text();
    ItemFieldView *fields = m_term.panel->fieldView();
    QVERIFY(fields->isHidden());

    // From inside "f5" to inside "48": the four bytes of a float32, low word first.
    const qsizetype at = shown.indexOf(QStringLiteral("f5 c3"));
    drag(at + 1, at + 11);
    QTRY_VERIFY(!fields->isHidden());
    QCOMPARE(fields->bytes(), QByteArray::fromHex("f5c34048"));
    QCOMPARE(cellOf(*fields, QStringLiteral("float32 字交换"), 1), QStringLiteral("3.14"));
    // It lies clear of the selected row, inside the text area.
    const QRect rows = m_term.panel->recvView()->selectionRows();
    const QRect viewport(
        m_term.panel->recvView()->viewport()->mapTo(fields->parentWidget(), QPoint(0, 0)),
        m_term.panel->recvView()->viewport()->size());
    QVERIFY(viewport.contains(fields->geometry()));
    QVERIFY(!fields->geometry().intersects(rows.translated(viewport.topLeft())));

    // A click that selects nothing hides it; so does clearing the view.
    drag(at, at);
    QTRY_VERIFY(fields->isHidden());
    drag(at, at + 2);
    QTRY_VERIFY(!fields->isHidden());
    m_term.panel->doClean();
    QVERIFY(fields->isHidden());
}

void TestFieldView::tripleClickTakesTheFrame()
{
    m_term.com->options.recvHex = true;
    m_term.com->options.showSend = true;
    m_term.com->didRecved(QByteArray::fromHex("0103020102"));
    m_term.com->didRecved(QByteArray::fromHex("01030000000ac5cd"));
    m_term.com->didRecved(QByteArray::fromHex("0a0b"));
    QTRY_VERIFY(m_term.panel->recvController().text().endsWith(QStringLiteral("0a 0b\n")));
    const qsizetype at = m_term.panel->recvController().text().indexOf(QStringLiteral("00 0a c5"));
    QWidget *viewport = m_term.panel->recvView()->viewport();
    const QPoint p = pointAt(at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, p);
    QTest::mousePress(viewport, Qt::LeftButton, {}, p);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, p);
    QCOMPARE(m_term.panel->recvController().selectedText(),
             QStringLiteral("[RECV:]01 03 00 00 00 0a c5 cd\n"));
    ItemFieldView *fields = m_term.panel->fieldView();
    QTRY_VERIFY(!fields->isHidden());
    QCOMPARE(fields->bytes(), QByteArray::fromHex("01030000000ac5cd"));
    QCOMPARE(fields->matches()->text(),
             QStringLiteral("末尾校验匹配: XOR8; CRC-16/MODBUS, 低字节在前"));
}

QTEST_MAIN(TestFieldView)
#include "tst_field_view.moc"
