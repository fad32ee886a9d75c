#pragma once

#include "vl_lib/text/text_style.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPoint>

#include <optional>

class MyTextControll;

// The read-only receive view. It draws the controller's text in a monospace font, each
// line wrapped into rows of as many characters as fit the width, and lays out and paints
// only the rows on screen, so half a million characters on one line cost no more than a
// screenful. The controller's style spans give parts of the text their colours, bold, dim,
// italic, underline and inverse; invalid bytes and control symbols get marks of their own.
// Matches of the controller's search are coloured over that, the current one in its own
// colour. The text can be selected with the mouse (a double click selects a word, a triple
// click the line) and copied (Ctrl+C, context menu); Ctrl+A selects everything. The scroll
// position counts rows.
//
// In keyboard mode every key press (and text from an input method) is handed on as typed()
// instead, Tab included, before any shortcut of the window sees it, and a caret stands
// where the controller says the device's cursor is.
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
    // The cell of column of the row shown at screenRow (0 at the top), in the viewport.
    QRectF cellRect(int screenRow, qint64 column) const;

    bool isSelecting() const { return m_selecting; }

    // Keyboard mode: keys go out through typed(); the caret shows.
    void setKeyboardMode(bool on);
    bool keyboardMode() const { return m_keyboardMode; }
    // Where the caret stands (an offset into the text) and its rectangle in the viewport;
    // an empty rectangle when it is off screen or keyboard mode is off.
    qsizetype caretOffset() const;
    QRect caretRect() const;

    // Colours of a style on the view's white background: text, and the background (invalid
    // for none).
    struct Look {
        QColor fg;
        QColor bg;
    };
    static Look lookOf(const TextStyle &style);
    static constexpr QRgb kInvalidFg = 0xFFB3261E;
    static constexpr QRgb kInvalidBg = 0xFFFDE2E1;
    static constexpr QRgb kControlFg = 0xFF5B6BBF;
    static constexpr QRgb kControlBg = 0xFFECEEF6;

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
    // A key typed in keyboard mode: Qt's key, its modifiers and the text it makes (an input
    // method's text comes with key 0).
    void typed(int key, Qt::KeyboardModifiers modifiers, const QString &text);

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
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void repaintAll();
    void repaintChanged();
    qint64 topStart() const;
    void relayout();
    void updateRange();
    void paintRow(QPainter &painter, qint64 row, int y);
    void paintSpanBackgrounds(QPainter &painter, qsizetype start, qsizetype end, int y);
    void paintSegment(QPainter &painter, const QString &cells, qsizetype rowStart, qsizetype from,
                      qsizetype to, const TextStyle &style, std::optional<QRgb> matchColor, int y);
    void paintCaret(QPainter &painter);
    qreal xOf(qsizetype rowStart, qsizetype at) const;
    void dragTo(const QPoint &pos);
    void selectLineAt(qsizetype offset);

    MyTextControll *m_ctrl;
    QFont m_font;
    // The font with bold, italic, and both.
    QFont m_fonts[4];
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
    bool m_keyboardMode = false;
};
