#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPoint>

class MyTextControll;

// The read-only receive view. It draws the controller's text in a monospace font, each
// line wrapped into rows of as many characters as fit the width, and lays out and paints
// only the rows on screen, so half a million characters on one line cost no more than a
// screenful. Matches of the controller's search are coloured, the current one in its own
// colour. The text can be selected with the mouse (a double click selects a word, a triple
// click the line) and copied (Ctrl+C, context menu); Ctrl+A selects everything. The scroll
// position counts rows.
//
// Text that arrives while the view follows its end moves what is on screen up by pixels and
// paints only the rows that changed; each row is painted with its own background, so that a
// paint never needs the raster engine's helper threads.
class ItemRecvView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ItemRecvView(MyTextControll *controller, QWidget *parent = nullptr);

    static constexpr int kFontSize = 13;
    static constexpr int kPadding = 6;

    // The controller's text changed: new rows, the scroll range, a repaint. With followEnd
    // the view stays at its end.
    void textChanged();
    // Keep the end in view when the text grows or the width changes.
    void setFollowEnd(bool follow) { m_followEnd = follow; }

    void scrollToEnd();
    bool isAtEnd() const;
    qint64 rowOfOffset(qsizetype offset) const;
    int visibleRows() const;
    int charWidthPx() const;
    int rowHeight() const { return m_rowHeight; }
    // The offset in the text under a point of the viewport.
    qsizetype offsetAt(const QPoint &pos) const;
    // The rows of the selection in the viewport (clipped to it), as wide as the viewport;
    // null without a selection or when it is scrolled out of view.
    QRect selectionRows() const;

    bool isSelecting() const { return m_selecting; }

    void copy() const;
    void selectAll();

    // Painting work of the last paint: rows drawn (for tests and the bench).
    int lastPaintedRows() const { return m_lastPaintedRows; }
    // Rows drawn by all paints so far.
    qint64 paintedRows() const { return m_paintedRows; }

signals:
    // The user made or changed a selection: at the end of a drag, with a double or triple
    // click, with Shift and a click, with Ctrl+A.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void repaintAll();
    void repaintChanged();
    qint64 topStart() const;
    void relayout();
    void updateRange();
    void paintRow(QPainter &painter, qint64 row, int y);
    void dragTo(const QPoint &pos);
    void selectLineAt(qsizetype offset);

    MyTextControll *m_ctrl;
    QFont m_font;
    qreal m_charWidth = 8;
    int m_rowHeight = 16;
    int m_ascent = 12;
    bool m_followEnd = true;
    bool m_selecting = false;
    int m_lastPaintedRows = 0;
    qint64 m_paintedRows = 0;
    // What the screen shows once the updates asked for are painted: the absolute start of its
    // top row and the end of the text (-1: nothing known).
    qint64 m_shownTop = -1;
    qint64 m_shownEnd = -1;
    // The view itself moves the scroll position for new text.
    bool m_followingText = false;
    // Since the last double click, and where it was: a press soon after at the same place
    // is a triple click.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
};
