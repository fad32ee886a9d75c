#pragma once

#include <QSplitter>

// The main page's two-pane split view. The divider is 5 px with a grooved handle. The
// left pane starts at its start width; from the first layout on both panes keep their
// share of the width when the window is resized, and dragging the divider changes the
// shares within the panes' minimum widths.
class MainSplitView : public QSplitter {
    Q_OBJECT
public:
    MainSplitView(QWidget *left, QWidget *right, int leftStart, QWidget *parent = nullptr);

    static constexpr int kHandleWidth = 5;

    // The left pane's share of the width (0 before the first layout).
    qreal leftShare() const { return m_leftShare; }

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyShare();

    int m_leftStart;
    qreal m_leftShare = 0;
};
