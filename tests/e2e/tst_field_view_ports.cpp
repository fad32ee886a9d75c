// The field view on real data: float32 values that mbpoll (a Modbus RTU master) writes, in
// either word order, reach the terminal of an open port as received frames; selecting their
// four bytes in the hex view shows the value written, and a triple click on the frame shows the
// CRC-16/MODBUS its end carries.

#include "support/mbpoll_master.h"
#include "support/terminal_window.h"
#include "support/test_data.h"
#include "ui/items/item_field_view.h"
#include "ui/items/item_recv_view.h"
#include "ui/panels/pnl_com.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/managers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

class TestFieldViewPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mbpollFloatsInTheFieldView_data();
    void mbpollFloatsInTheFieldView();

private:
    QPoint pointAt(qsizetype offset) const;
    QString cellOf(const QString &row, int column) const;

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::optional<Managers> m_managers;
    std::shared_ptr<Com> m_com;
    TerminalWindow m_term;
};

void TestFieldViewPorts::initTestCase()
{
    QString error;
    QVERIFY2(VirtualPorts::shareWithPrograms(&error), qPrintable(error));
    QVERIFY2(m_ports.create(2, &error), qPrintable(error));
}

void TestFieldViewPorts::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    TestData::emptyQuickSlots();
    ComOptions settings;
    settings.gapTime = 20;
    settings.recvHex = true;
    settings.recvTimeFlag = true;
    m_com = std::make_shared<Com>(VirtualPorts::portName(0), settings);
    QVERIFY(m_com->doConnect());
    QVERIFY(m_term.open(m_com));
}

void TestFieldViewPorts::cleanup()
{
    m_com->doDisconnect();
    m_term.close();
    m_com.reset();
    m_managers.reset();
}

QPoint TestFieldViewPorts::pointAt(qsizetype offset) const
{
    ItemRecvView *view = m_term.panel->recvView();
    const qint64 row = view->rowOfOffset(offset) - view->verticalScrollBar()->value();
    const int y = ItemRecvView::kPadding + int(row) * view->rowHeight() + view->rowHeight() / 2;
    for (int x = 0; x < view->viewport()->width(); ++x) {
        if (view->offsetAt(QPoint(x, y)) == offset)
            return QPoint(x, y);
    }
    return {-1, -1};
}

QString TestFieldViewPorts::cellOf(const QString &row, int column) const
{
    const QTableWidget *table = m_term.panel->fieldView()->table();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == row)
            return table->item(r, column)->text();
    }
    return {};
}

void TestFieldViewPorts::mbpollFloatsInTheFieldView_data()
{
    QTest::addColumn<bool>("highWordFirst");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("row");
    // mbpoll's default puts the low word first; -B the high word first.
    QTest::newRow("low word first") << false << "3.14"
                                    << "float32 字交换";
    QTest::newRow("high word first") << true << "-1234.5"
                                     << "float32";
}

void TestFieldViewPorts::mbpollFloatsInTheFieldView()
{
    QFETCH(bool, highWordFirst);
    QFETCH(QString, value);
    QFETCH(QString, row);
    QStringList options{"-a", "1", "-t", "4:float", "-r", "1"};
    if (highWordFirst)
        options << "-B";
    QString error;
    const QByteArray request =
        MbpollMaster::request(m_ports, 1, options, QStringList{"--", value}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The request reaches the program's port as one frame.
    QVERIFY(m_ports.writePeer(0, request));
    const QString hex = QString::fromLatin1(request.toHex(' '));
    QTRY_VERIFY(m_term.panel->recvController().text().contains(hex + u'\n'));
    const QString &shown = m_term.panel->recvController().text();

    // The registers' four bytes, from the first digit of the first to the last of the fourth.
    const qsizetype at = shown.indexOf(hex) + 7 * 3;
    QWidget *viewport = m_term.panel->recvView()->viewport();
    const QPoint a = pointAt(at);
    const QPoint b = pointAt(at + 11);
    QTest::mousePress(viewport, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, b, viewport->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
    ItemFieldView *fields = m_term.panel->fieldView();
    QTRY_VERIFY(!fields->isHidden());
    QCOMPARE(fields->bytes(), request.mid(7, 4));
    QCOMPARE(cellOf(row, 1), value);

    // The whole frame: the CRC mbpoll put on it.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, a);
    QTest::mousePress(viewport, Qt::LeftButton, {}, a);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, a);
    QTRY_COMPARE(fields->bytes(), request);
    QVERIFY2(fields->matches()->text().contains(QStringLiteral("CRC-16/MODBUS, 低字节在前")),
             qPrintable(fields->matches()->text()));
}

VL_VPORTS_TEST_MAIN(VlApplication, TestFieldViewPorts)
#include "tst_field_view_ports.moc"
