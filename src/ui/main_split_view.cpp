#include "ui/main_split_view.h"

#include "vl_lib/ui/m_color.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// A divider with three short grooves in its middle.
class GroovedHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal x = width() / 2.0;
        const qreal y = height() / 2.0;
        for (int i = -1; i <= 1; ++i) {
            painter.setPen(QPen(MColor::bordMain(), 1, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(x - 0.5, y + i * 8 - 2.5), QPointF(x - 0.5, y + i * 8 + 2.5));
            painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(x + 0.5, y + i * 8 - 2.5), QPointF(x + 0.5, y + i * 8 + 2.5));
        }
    }
};

} // namespace

MainSplitView::MainSplitView(QWidget *left, QWidget *right, int leftStart, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), m_leftStart(leftStart)
{
    setHandleWidth(kHandleWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    addWidget(left);
    addWidget(right);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> widths = sizes();
        const int total = widths.value(0) + widths.value(1);
        if (total > 0)
            m_leftShare = qreal(widths.value(0)) / total;
    });
}

QSplitterHandle *MainSplitView::createHandle()
{
    return new GroovedHandle(orientation(), this);
}

void MainSplitView::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    const int total = event->size().width() - kHandleWidth;
    if (total <= 0)
        return;
    if (m_leftShare <= 0)
        m_leftShare = qreal(m_leftStart) / total;
    applyShare();
}

void MainSplitView::applyShare()
{
    const int total = width() - kHandleWidth;
    const int leftMin = widget(0)->minimumWidth();
    const int rightMin = widget(1)->minimumWidth();
    int left = qRound(total * m_leftShare);
    // The right pane's minimum wins when the window cannot give both theirs.
    left = qMax(leftMin, qMin(left, total - rightMin));
    left = qMax(0, qMin(left, total));
    setSizes({left, total - left});
}
