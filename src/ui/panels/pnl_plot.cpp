#include "ui/panels/pnl_plot.h"

#include "ui/dialogs/file_picker.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/outside_file.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kBarHeight = 28;

MIcon mainIcon(const char *name)
{
    return MIcon{QLatin1String(name), MColor::main(), 20};
}

QLabel *barLabel(const QString &text)
{
    auto *label = new QLabel(text);
    MStyles::textStyleSecondary(MColor::fontNormal(), 12).applyTo(label);
    return label;
}

QString withSuffix(const QString &path, const char *suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + QLatin1String(suffix) : path;
}

} // namespace

PnlPlot::PnlPlot(std::shared_ptr<Com> com, QWidget *parent) : QWidget(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("pnlPlot"));
    setMinimumHeight(180);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 2);
    column->setSpacing(2);
    column->addWidget(buildBar());
    m_view = new ItemPlotView();
    m_view->setModel(&m_feed.model());
    m_view->setWindow(windowAt(m_windowIndex));
    column->addWidget(m_view, 1);

    m_toggle = new ItemIconBtn(ItemIconBtn::toggleIcon(QStringLiteral("assets/plot.svg"), false),
                               32, 32, tr("曲线图"), this);
    connect(m_toggle, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { toggle(); }));

    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, ErrorCapture::guarded([this] { refresh(); }));
    m_sinceRefresh.start();
    connect(&m_feed, &PlotFeed::changed, this, [this] { onChanged(); });
    // The port's thread collects the rows; they are taken in at most every kRefreshMs.
    m_intake.setSingleShot(true);
    m_intake.setInterval(kRefreshMs);
    connect(&m_intake, &QTimer::timeout, this, ErrorCapture::guarded([this] { takeRows(); }));
    connect(m_com.get(), &Com::plotRowsReady, this, [this] {
        if (!m_intake.isActive())
            m_intake.start();
    });
    hide();
    rebuild();
}

PnlPlot::~PnlPlot()
{
    m_com->setPlotCollecting(false);
    // The model goes before the view.
    m_view->setModel(nullptr);
}

QStringList PnlPlot::windowLabels()
{
    return {tr("10 秒"), tr("60 秒"), tr("10 分钟"), tr("最近 1000 点"), tr("最近 10000 点")};
}

PlotWindow PnlPlot::windowAt(int index)
{
    static constexpr PlotWindow windows[] = {
        {PlotWindow::Kind::seconds, 10},    {PlotWindow::Kind::seconds, 60},
        {PlotWindow::Kind::seconds, 600},   {PlotWindow::Kind::samples, 1000},
        {PlotWindow::Kind::samples, 10000},
    };
    return windows[std::clamp(index, 0, int(std::size(windows)) - 1)];
}

QStringList PnlPlot::xAxisLabels()
{
    return {tr("时间"), tr("序号")};
}

QWidget *PnlPlot::buildBar()
{
    auto *bar = new QWidget();
    bar->setObjectName(QStringLiteral("plotBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(barLabel(tr("窗口")));
    m_windowList =
        new ItemDropdownButton(windowLabels(), windowLabels().at(m_windowIndex), kBarHeight);
    connect(m_windowList, &ItemDropdownButton::chosen, this,
            ErrorCapture::guarded([this](const QString &text) {
                setWindowChoice(int(windowLabels().indexOf(text)));
            }));
    m_windowList->setFixedWidth(120);
    row->addWidget(m_windowList);
    row->addSpacing(8);
    row->addWidget(barLabel(tr("横轴")));
    m_xAxisList = new ItemDropdownButton(xAxisLabels(), xAxisLabels().at(0), kBarHeight);
    connect(m_xAxisList, &ItemDropdownButton::chosen, this,
            ErrorCapture::guarded([this](const QString &text) {
                setXAxis(text == xAxisLabels().at(1) ? ItemPlotView::XAxis::sample
                                                     : ItemPlotView::XAxis::time);
            }));
    m_xAxisList->setFixedWidth(76);
    row->addWidget(m_xAxisList);
    row->addStretch(1);
    m_count = barLabel(QString());
    m_count->setObjectName(QStringLiteral("plotCount"));
    row->addWidget(m_count);
    m_pause = new ItemIconBtn(mainIcon("assets/pause.svg"), 28, 28);
    m_clear = new ItemIconBtn(mainIcon("assets/app_clean.svg"), 28, 28, tr("清除曲线"));
    m_csv = new ItemIconBtn(mainIcon("assets/table.svg"), 28, 28, tr("导出 CSV"));
    m_png = new ItemIconBtn(mainIcon("assets/image.svg"), 28, 28, tr("导出图片"));
    connect(m_pause, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { togglePause(); }));
    connect(m_clear, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { doClear(); }));
    connect(m_csv, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { exportCsv(); }));
    connect(m_png, &ItemIconBtn::tapped, this, ErrorCapture::guarded([this] { exportPng(); }));
    for (ItemIconBtn *button : {m_pause, m_clear, m_csv, m_png})
        row->addWidget(button);
    return bar;
}

void PnlPlot::rebuild()
{
    m_toggle->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/plot.svg"), isOn()));
    m_pause->setIcon(mainIcon(m_paused ? "assets/play.svg" : "assets/pause.svg"));
    m_pause->setToolTipMsg(m_paused ? tr("继续") : tr("暂停"));
    showCount();
}

void PnlPlot::showCount()
{
    const qint64 rows = m_feed.model().rowCount();
    m_count->setText(m_paused ? tr("已暂停，已收 %1 行").arg(rows) : tr("%1 行").arg(rows));
}

void PnlPlot::toggle()
{
    const bool on = !isOn();
    m_feed.setCollecting(on);
    m_com->setPlotCollecting(on);
    setVisible(on);
    // The first time it is shown the plot takes the larger part of the receive area.
    auto *split = qobject_cast<QSplitter *>(parentWidget());
    if (on && split && !m_sized && split->count() == 2) {
        const int total = split->height();
        split->setSizes({total * 2 / 3, total - total * 2 / 3});
        m_sized = true;
    }
    rebuild();
}

void PnlPlot::setWindowChoice(int index)
{
    if (index < 0)
        return;
    m_windowIndex = index;
    m_windowList->setItems(windowLabels(), windowLabels().at(index));
    m_view->setWindow(windowAt(index));
}

void PnlPlot::setXAxis(ItemPlotView::XAxis axis)
{
    m_xAxisList->setItems(xAxisLabels(),
                          xAxisLabels().at(axis == ItemPlotView::XAxis::sample ? 1 : 0));
    m_view->setXAxis(axis);
}

void PnlPlot::togglePause()
{
    m_paused = !m_paused;
    if (m_paused) {
        m_picture = m_feed.model().snapshot(m_view->window());
        m_view->setModel(&m_picture);
    } else {
        m_view->setModel(&m_feed.model());
        m_picture = PlotSeriesModel();
    }
    rebuild();
}

void PnlPlot::doClear()
{
    m_feed.clear();
    if (m_paused)
        m_picture = PlotSeriesModel();
    m_view->update();
    rebuild();
}

// Drawing.

void PnlPlot::takeRows()
{
    m_feed.addRows(m_com->takePlotRows());
}

void PnlPlot::onChanged()
{
    // A plot off screen does no drawing at all; it is drawn afresh when shown.
    if (!isVisible())
        return;
    if (!m_refresh.isActive())
        m_refresh.start(int(std::max<qint64>(0, kRefreshMs - m_sinceRefresh.elapsed())));
}

void PnlPlot::refresh()
{
    m_refresh.stop();
    m_sinceRefresh.restart();
    ++m_refreshCount;
    showCount();
    if (!m_paused)
        m_view->update();
}

void PnlPlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Export.

void PnlPlot::exportCsv()
{
    // What is shown at the moment of the request is what is written.
    const QByteArray csv = m_view->model()->toCsv(m_view->window(), m_view->shownSeries()).toUtf8();
    FilePicker::saveFile(
        this, [this, csv](const QString &path) { writeFile(withSuffix(path, "csv"), csv); });
}

void PnlPlot::exportPng()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_view->grab().save(&buffer, "PNG");
    FilePicker::saveFile(
        this, [this, png](const QString &path) { writeFile(withSuffix(path, "png"), png); });
}

void PnlPlot::writeFile(const QString &path, const QByteArray &bytes)
{
    // Unbuffered, so that a write meeting a full disk fails itself with the system's reason
    // and the short file is never renamed into place.
    QSaveFile file(path);
    QString reason;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        OutsideFile::writeAll(file, bytes, &reason) && file.commit())
        return;
    if (reason.isEmpty())
        reason = file.errorString();
    file.cancelWriting();
    ShowDialog::alert(this, tr("无法写入文件 %1：%2").arg(path, reason));
}
