#pragma once

#include "ui/items/item_plot_view.h"
#include "vl_lib/plot/plot_feed.h"
#include "vl_lib/plot/plot_series_model.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

class Com;
class ItemDropdownButton;
class ItemIconBtn;
class QLabel;

// The live plot of one terminal tab: the numbers in what the port receives (text lines and
// the "plot" values of script rules), drawn over a rolling window.
//
// Its toggle in the terminal toolbar shows it and starts collecting, or hides it and stops
// collecting (what was collected stays). Above the picture: the window, the x axis (arrival
// time or row number), the row count, pause and resume, clear, and export of what is shown
// as CSV or as a PNG picture. While paused the picture keeps what it showed and the rows go
// on being collected and counted. Pictures are redrawn at most every kRefreshMs and only
// while the plot is on screen.
class PnlPlot : public QWidget {
    Q_OBJECT
public:
    explicit PnlPlot(std::shared_ptr<Com> com, QWidget *parent = nullptr);
    ~PnlPlot() override;

    static constexpr int kRefreshMs = 33;

    // The window choices, in the order of the list.
    static QStringList windowLabels();
    static PlotWindow windowAt(int index);
    static QStringList xAxisLabels();

    // The terminal toolbar's toggle.
    ItemIconBtn *toggleButton() const { return m_toggle; }
    void toggle();
    bool isOn() const { return m_feed.isCollecting(); }

    void setWindowChoice(int index);
    void setXAxis(ItemPlotView::XAxis axis);
    void togglePause();
    bool isPaused() const { return m_paused; }
    void doClear();
    // Ask for a file name, then write what is shown there; a name without a suffix gets
    // ".csv" or ".png".
    void exportCsv();
    void exportPng();

    const PlotFeed &feed() const { return m_feed; }
    PlotFeed &feed() { return m_feed; }
    ItemPlotView *view() const { return m_view; }
    QLabel *countLabel() const { return m_count; }
    ItemDropdownButton *windowList() const { return m_windowList; }
    ItemDropdownButton *xAxisList() const { return m_xAxisList; }
    ItemIconBtn *pauseButton() const { return m_pause; }
    ItemIconBtn *clearButton() const { return m_clear; }
    ItemIconBtn *csvButton() const { return m_csv; }
    ItemIconBtn *pngButton() const { return m_png; }
    // Refreshes run so far (each one redraws a live picture and the count).
    int refreshCount() const { return m_refreshCount; }
    bool refreshPending() const { return m_refresh.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildBar();
    void onChanged();
    // Takes in the rows the port's thread collected.
    void takeRows();
    void refresh();
    void rebuild();
    void showCount();
    void writeFile(const QString &path, const QByteArray &bytes);

    std::shared_ptr<Com> m_com;
    PlotFeed m_feed;
    // The picture kept while paused.
    PlotSeriesModel m_picture;
    bool m_paused = false;
    bool m_sized = false;
    int m_windowIndex = 1;
    ItemPlotView *m_view = nullptr;
    ItemIconBtn *m_toggle = nullptr;
    ItemDropdownButton *m_windowList = nullptr;
    ItemDropdownButton *m_xAxisList = nullptr;
    QLabel *m_count = nullptr;
    ItemIconBtn *m_pause = nullptr;
    ItemIconBtn *m_clear = nullptr;
    ItemIconBtn *m_csv = nullptr;
    ItemIconBtn *m_png = nullptr;
    QTimer m_refresh;
    QTimer m_intake;
    QElapsedTimer m_sinceRefresh;
    int m_refreshCount = 0;
};
