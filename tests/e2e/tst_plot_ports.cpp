// The live plot of a terminal tab on a virtual serial port: series and newest values from
// received lines, script "plot" values from a binary protocol, the legend and the hover,
// CSV and PNG export, pause (the picture stays while the rows go on being counted), the
// toggle, and drawing only for a plot on screen, at most once per refresh period.

#include "support/test_data.h"
#include "support/ui_steps.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_plot_view.h"
#include "ui/panels/pnl_com.h"
#include "ui/panels/pnl_plot.h"
#include "ui/vl_application.h"
#include "virtual_ports.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/com/autoreply/auto_reply.h"
#include "vl_lib/com/autoreply/auto_reply_list.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"
#include "vl_lib/com/com_manager.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QVariantMap lastValues(const PlotSeriesModel &model)
{
    QVariantMap values;
    for (int i = 0; i < model.seriesCount(); ++i)
        values.insert(model.series(i).name(), model.series(i).last().v);
    return values;
}

QStringList names(const PlotSeriesModel &model)
{
    QStringList list;
    for (int i = 0; i < model.seriesCount(); ++i)
        list << model.series(i).name();
    return list;
}

} // namespace

class TestPlotPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plotsReceivedLines();
    void plotsScriptValuesOfBinaryFrames();
    void legendHidesAndHoverReads();
    void exportsCsvAndPng();
    void pauseKeepsThePictureWhileCountsGoOn();
    void toggleOffStopsCollecting();
    void drawsOnlyOnScreenAndCoalesced();

private:
    PnlPlot *plot() const { return m_panel->plot(); }
    void turnOn();
    void send(const QByteArray &bytes) { QVERIFY(m_ports.writePeer(0, bytes)); }

    VirtualPorts m_ports;
    QTemporaryDir m_dir;
    std::shared_ptr<Com> m_com;
    std::unique_ptr<QWidget> m_window;
    PnlCom *m_panel = nullptr;
    std::optional<Managers> m_managers;
};

void TestPlotPorts::initTestCase()
{
    QString error;
    QVERIFY2(m_ports.create(1, &error), qPrintable(error));
}

void TestPlotPorts::init()
{
    m_managers.emplace();
    QVERIFY(TestData::useDataDir(m_dir.path()));
    TestData::emptyQuickSlots();
    ComOptions settings;
    settings.gapTime = 5;
    m_com = std::make_shared<Com>(VirtualPorts::portName(0), settings);
    ComManager::instance().coms = {m_com};
    QVERIFY(m_com->doConnect());
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
    auto *layout = new QVBoxLayout(m_window.get());
    m_panel = new PnlCom(m_com);
    layout->addWidget(m_panel);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPlotPorts::cleanup()
{
    FilePicker::setOpener({});
    m_window.reset();
    m_com->doDisconnect();
    m_com.reset();
    ComManager::instance().coms.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_managers.reset();
}

void TestPlotPorts::turnOn()
{
    QVERIFY(plot()->isHidden());
    UiSteps::click(plot()->toggleButton());
    QVERIFY(plot()->isOn());
    QVERIFY(plot()->isVisible());
    QCOMPARE(plot()->toggleButton()->icon().color, MColor::main());
}

void TestPlotPorts::plotsReceivedLines()
{
    turnOn();
    send("t=21.5 h=40\r\nt=21.6 h=41\r\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 2);
    send("t=21.7 h=42 v=3.3\r\nboot ok\r\n7,8\r\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 4);
    const PlotSeriesModel &model = plot()->feed().model();
    QCOMPARE(names(model), (QStringList{"t", "h", "v", "1", "2"}));
    QCOMPARE(lastValues(model),
             (QVariantMap{{"t", 21.7}, {"h", 42.0}, {"v", 3.3}, {"1", 7.0}, {"2", 8.0}}));
    QCOMPARE(model.series(0).size(), 3);
    // The view draws the live series and the text goes on receiving.
    QCOMPARE(plot()->view()->model(), &model);
    QTRY_VERIFY(plot()->view()->paintCount() > 0);
    QTRY_VERIFY(m_panel->recvController().text().contains(QStringLiteral("boot ok")));
    QTRY_COMPARE(plot()->countLabel()->text(), QStringLiteral("4 行"));
}

void TestPlotPorts::plotsScriptValuesOfBinaryFrames()
{
    // A frame 0xAA, id, value high, value low: the script plots the value under its id.
    const QString script = m_dir.filePath(QStringLiteral("frames.js"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("function parse(f, s) {\n"
               "  if (f.length !== 4 || f[0] !== 0xAA) return [];\n"
               "  var p = {};\n"
               "  p['ch' + f[1]] = f[2] * 256 + f[3];\n"
               "  return {rpl: [0x06], plot: p};\n"
               "}\n");
    file.close();
    m_com->autoReplyList = std::make_shared<AutoReplyList>(
        QStringLiteral("frames"),
        QList<std::shared_ptr<AutoReply>>{std::make_shared<AutoReply>(
            AutoReply::Fields{.matchType = AutoReply::MatchType::Script,
                              .sendScriptFile = script})});
    m_com->options.autoReplyEnable = true;
    m_com->syncSettings();
    turnOn();
    const QByteArray frames[] = {QByteArray("\xAA\x01\x02\x03", 4),
                                 QByteArray("\xAA\x02\x00\x10", 4),
                                 QByteArray("\xAA\x01\x00\x05", 4)};
    for (const QByteArray &frame : frames) {
        send(frame);
        QCOMPARE(m_ports.collectPeer(0, 1, 3000), QByteArray("\x06"));
    }
    const PlotSeriesModel &model = plot()->feed().model();
    QTRY_COMPARE(model.rowCount(), 3);
    // Only the script's values: the binary frames give no text lines.
    QCOMPARE(names(model), (QStringList{"ch1", "ch2"}));
    QCOMPARE(lastValues(model), (QVariantMap{{"ch1", 5.0}, {"ch2", 16.0}}));
    QCOMPARE(model.series(0).at(0).v, 515.0);
    // The state keeps "plot" like any other key.
    std::optional<QByteArray> state;
    m_com->inPort([&state](PortWork &work) { state = work.scriptState(); });
    QCOMPARE(state, std::optional<QByteArray>(R"({"plot":{"ch1":5}})"));
}

void TestPlotPorts::legendHidesAndHoverReads()
{
    turnOn();
    plot()->setXAxis(ItemPlotView::XAxis::sample);
    for (int i = 1; i <= 20; ++i)
        send(QStringLiteral("a=%1 b=%2\n").arg(i).arg(-i).toLatin1());
    QTRY_COMPARE(plot()->feed().model().rowCount(), 20);
    ItemPlotView *view = plot()->view();
    QTRY_VERIFY(view->plotArea().width() > 0);
    const QRect entryB = view->legendEntryRect(1);
    QVERIFY(entryB.isValid());
    QCOMPARE(view->legendEntryAt(entryB.center()), 1);
    QTest::mouseClick(view, Qt::LeftButton, {}, entryB.center());
    QVERIFY(view->isSeriesHidden(QStringLiteral("b")));
    QCOMPARE(view->shownSeries(), QList<int>{0});
    QTest::mouseClick(view, Qt::LeftButton, {}, entryB.center());
    QCOMPARE(view->shownSeries(), (QList<int>{0, 1}));

    // The hover at the right end reads row 20; at the left end row 1.
    view->repaint();
    const QRectF area = view->plotArea();
    QList<ItemPlotView::HoverValue> values = view->valuesAt(area.right() - 1);
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).name, QStringLiteral("a"));
    QCOMPARE(values.at(0).value, 20.0);
    QCOMPARE(values.at(1).value, -20.0);
    QCOMPARE(view->valuesAt(area.left() + 1).at(0).value, 1.0);
    QTest::mouseMove(view, area.center().toPoint());
    QTRY_VERIFY(view->hoverPos().has_value());
}

void TestPlotPorts::exportsCsvAndPng()
{
    turnOn();
    send("x=1 y=2\nx=3\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 2);
    QString path;
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode mode, FilePicker::Chosen chosen) {
        QCOMPARE(mode, FilePicker::Mode::save);
        chosen(path);
    });
    // Hidden series are left out of the CSV; a name without a suffix gets one.
    plot()->view()->setSeriesHidden(QStringLiteral("y"), true);
    path = m_dir.filePath(QStringLiteral("shown"));
    UiSteps::click(plot()->csvButton());
    QFile csv(path + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QByteArray("sample,time,x"));
    QVERIFY(lines.at(1).startsWith("1,") && lines.at(1).endsWith(",1"));
    QVERIFY(lines.at(2).startsWith("2,") && lines.at(2).endsWith(",3"));
    QCOMPARE(lines.at(3), QByteArray());

    path = m_dir.filePath(QStringLiteral("picture.png"));
    UiSteps::click(plot()->pngButton());
    QImage picture(path);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), plot()->view()->size() * plot()->view()->devicePixelRatio());

    // A file that cannot be written is reported.
    path = m_dir.filePath(QStringLiteral("no/such/dir/x.csv"));
    UiSteps::click(plot()->csvButton());
    DialogOverlay *alert = UiSteps::waitForDialog(m_window.get());
    QVERIFY(UiSteps::messageOf(alert).startsWith(QStringLiteral("无法写入文件")));
    QVERIFY(UiSteps::press(alert, QStringLiteral("close")));
}

void TestPlotPorts::pauseKeepsThePictureWhileCountsGoOn()
{
    turnOn();
    send("v=1\nv=2\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 2);
    UiSteps::click(plot()->pauseButton());
    QVERIFY(plot()->isPaused());
    QCOMPARE(plot()->pauseButton()->toolTipMsg(), QStringLiteral("继续"));
    const PlotSeriesModel *picture = plot()->view()->model();
    QVERIFY(picture != &plot()->feed().model());

    send("v=3\nv=4\nw=9\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 5);
    // The picture is as it was; the count goes on.
    QCOMPARE(plot()->view()->model(), picture);
    QCOMPARE(picture->rowCount(), 2);
    QCOMPARE(lastValues(*picture), (QVariantMap{{"v", 2.0}}));
    QTRY_COMPARE(plot()->countLabel()->text(), QStringLiteral("已暂停，已收 5 行"));
    // Export while paused writes the picture's data.
    QString written;
    FilePicker::setOpener([&](QWidget *, FilePicker::Mode, FilePicker::Chosen chosen) {
        written = m_dir.filePath(QStringLiteral("paused.csv"));
        chosen(written);
    });
    UiSteps::click(plot()->csvButton());
    QFile csv(written);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll().count('\n'), 3);

    UiSteps::click(plot()->pauseButton());
    QVERIFY(!plot()->isPaused());
    QCOMPARE(plot()->view()->model(), &plot()->feed().model());
    QCOMPARE(lastValues(*plot()->view()->model()), (QVariantMap{{"v", 4.0}, {"w", 9.0}}));
}

void TestPlotPorts::toggleOffStopsCollecting()
{
    turnOn();
    send("1,2\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 1);
    UiSteps::click(plot()->toggleButton());
    QVERIFY(!plot()->isOn());
    QVERIFY(plot()->isHidden());
    QCOMPARE(plot()->toggleButton()->icon().color, QColor::fromRgba(MColor::kGrey));
    send("3,4\nend\n");
    QTRY_VERIFY(m_panel->recvController().text().contains(QStringLiteral("end")));
    QCOMPARE(plot()->feed().model().rowCount(), 1);
    // On again: what was collected is still there and new rows join it.
    UiSteps::click(plot()->toggleButton());
    send("5,6\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 2);
    QCOMPARE(lastValues(plot()->feed().model()), (QVariantMap{{"1", 5.0}, {"2", 6.0}}));
}

void TestPlotPorts::drawsOnlyOnScreenAndCoalesced()
{
    turnOn();
    QTRY_VERIFY(plot()->refreshCount() > 0);
    // Many deliveries between two turns of the event loop make one refresh.
    int before = plot()->refreshCount();
    for (int i = 0; i < 200; ++i)
        m_com->didRecved(QByteArray::number(i) + "\n");
    // The rows come over from the port's thread in one batch.
    QTRY_COMPARE(plot()->feed().model().rowCount(), 200);
    QTRY_COMPARE(plot()->refreshCount(), before + 1);
    // A second burst waits for the refresh period, then makes one more.
    for (int i = 0; i < 200; ++i)
        m_com->didRecved(QByteArray::number(i) + "\n");
    QTRY_COMPARE(plot()->refreshCount(), before + 2);

    // Off screen (another tab in front) the plot collects and does not draw.
    m_panel->hide();
    QVERIFY(!plot()->isVisible());
    before = plot()->refreshCount();
    const int painted = plot()->view()->paintCount();
    for (int i = 0; i < 50; ++i)
        m_com->didRecved("5\n");
    QTRY_COMPARE(plot()->feed().model().rowCount(), 450);
    // No refresh is even scheduled.
    QVERIFY(!plot()->refreshPending());
    QCOMPARE(plot()->refreshCount(), before);
    QCOMPARE(plot()->view()->paintCount(), painted);
    // Back on screen it draws what it has.
    m_panel->show();
    QTRY_VERIFY(plot()->view()->paintCount() > painted);
}

VL_VPORTS_TEST_MAIN(VlApplication, TestPlotPorts)
#include "tst_plot_ports.moc"
