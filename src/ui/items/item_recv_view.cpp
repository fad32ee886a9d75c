#include "ui/items/item_recv_view.h"

#include "ui/my_text_controller.h"
#include "vl_lib/ui/m_color.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// Received bytes are shown one character per byte; characters without a glyph of their own
// (control characters, the soft hyphen) take their cell as a blank or a dash, so that every
// character keeps its column.
QString printable(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            c = u' ';
        else if (u == 0xad)
            c = u'-';
    }
    return out;
}

bool isWordChar(QChar c)
{
    return !c.isSpace() && c.unicode() >= 0x20;
}

// The view's scroll bar. It repaints only when what it shows changes: while the view follows
// a long text, a change of the range mostly leaves the handle where it was. It fills its own
// background, so a repaint does not repaint the panes under it.
class RecvScrollBar : public QScrollBar {
public:
    RecvScrollBar() : QScrollBar(Qt::Vertical) { setAutoFillBackground(true); }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderRangeChange || change == SliderValueChange) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const Shown now{style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, this),
                            value() <= minimum(), value() >= maximum(), minimum() == maximum()};
            if (now == m_shown)
                return;
            m_shown = now;
        }
        QScrollBar::sliderChange(change);
    }

private:
    struct Shown {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool empty = false;
        bool operator==(const Shown &) const = default;
    };
    Shown m_shown;
};

} // namespace

ItemRecvView::ItemRecvView(MyTextControll *controller, QWidget *parent)
    : QAbstractScrollArea(parent), m_ctrl(controller)
{
    setObjectName(QStringLiteral("recvView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new RecvScrollBar());
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    // Every pixel is painted here, which also lets the view move them when it scrolls.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    m_font = QFont(QStringLiteral("DejaVu Sans Mono"));
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    m_font.setKerning(false);
    m_font.setPixelSize(kFontSize);
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = m_font;
        m_fonts[i].setBold(i & 1);
        m_fonts[i].setItalic(i & 2);
    }
    const QFontMetricsF metrics(m_font);
    m_charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    m_rowHeight = qCeil(metrics.height());
    m_ascent = qCeil(metrics.ascent());
    verticalScrollBar()->setSingleStep(1);
    relayout();
}

int ItemRecvView::charWidthPx() const
{
    return qRound(m_charWidth);
}

int ItemRecvView::visibleRows() const
{
    return std::max(1, (viewport()->height() - kPadding) / m_rowHeight);
}

void ItemRecvView::updateRange()
{
    const qint64 rows = m_ctrl->lines().rowCount();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(visibleRows());
    bar->setRange(0, int(std::max<qint64>(0, rows - visibleRows())));
}

void ItemRecvView::relayout()
{
    RecvLines &lines = m_ctrl->lines();
    const qint64 topOffset = lines.row(verticalScrollBar()->value()).start;
    const int cols = int((viewport()->width() - 2 * kPadding) / m_charWidth);
    lines.setColumns(std::max(cols, 1));
    updateRange();
    if (m_followEnd)
        scrollToEnd();
    else
        verticalScrollBar()->setValue(int(lines.rowOf(topOffset)));
    repaintAll();
}

void ItemRecvView::textChanged()
{
    m_followingText = true;
    updateRange();
    if (m_followEnd)
        scrollToEnd();
    m_followingText = false;
    repaintChanged();
}

qint64 ItemRecvView::topStart() const
{
    return m_ctrl->lines().row(verticalScrollBar()->value()).start;
}

void ItemRecvView::repaintAll()
{
    m_shownTop = topStart();
    m_shownEnd = m_ctrl->lines().end();
    viewport()->update();
}

void ItemRecvView::repaintChanged()
{
    // Text only grew at the end (and maybe lost its head) and the top row moved down, if at
    // all: what stays on screen moves up, and only the rows from the one that held the old
    // end are painted.
    const RecvLines &lines = m_ctrl->lines();
    const qint64 top = topStart();
    if (m_shownTop < lines.base() || top < m_shownTop || m_shownEnd < m_shownTop ||
        m_shownEnd > lines.end())
        return repaintAll();
    const qint64 shift = lines.rowOf(top) - lines.rowOf(m_shownTop);
    const qint64 changed = lines.rowOf(m_shownEnd) - verticalScrollBar()->value();
    if (shift > visibleRows() || changed < 0)
        return repaintAll();
    m_shownTop = top;
    m_shownEnd = lines.end();
    // The rows' area only: the padding above them stays.
    if (shift > 0)
        viewport()->scroll(
            0, -int(shift) * m_rowHeight,
            QRect(0, kPadding, viewport()->width(), viewport()->height() - kPadding));
    const int y = kPadding + int(std::min<qint64>(changed, visibleRows() + 1)) * m_rowHeight;
    if (y < viewport()->height())
        viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
}

void ItemRecvView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool ItemRecvView::isAtEnd() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

qint64 ItemRecvView::rowOfOffset(qsizetype offset) const
{
    return m_ctrl->lines().rowOf(m_ctrl->toAbsolute(offset));
}

void ItemRecvView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ItemRecvView::scrollContentsBy(int, int)
{
    if (!m_followingText)
        repaintAll();
}

void ItemRecvView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(m_font);
    const QRect area = event->rect();
    const int width = viewport()->width();
    // Background strips of at most a row's height: the raster engine splits taller fills
    // over helper threads, whose wake-ups cost more than the fill.
    if (area.top() < kPadding)
        painter.fillRect(QRect(0, 0, width, kPadding), Qt::white);
    const qint64 top = verticalScrollBar()->value();
    const qint64 rows = m_ctrl->lines().rowCount();
    const int first = std::max(0, (area.top() - kPadding) / m_rowHeight);
    const int last = std::max(0, (area.bottom() - kPadding) / m_rowHeight);
    m_lastPaintedRows = 0;
    for (int i = first; i <= last; ++i) {
        const int y = kPadding + i * m_rowHeight;
        painter.fillRect(QRect(0, y, width, m_rowHeight), Qt::white);
        if (top + i < rows) {
            paintRow(painter, top + i, y);
            ++m_lastPaintedRows;
        }
    }
    m_paintedRows += m_lastPaintedRows;
    if (m_keyboardMode)
        paintCaret(painter);
}

qreal ItemRecvView::xOf(qsizetype rowStart, qsizetype at) const
{
    return kPadding + qreal(at - rowStart) * m_charWidth;
}

ItemRecvView::Look ItemRecvView::lookOf(const TextStyle &style)
{
    Look look;
    if (style.has(TextStyle::Invalid))
        return Look{QColor::fromRgba(kInvalidFg), QColor::fromRgba(kInvalidBg)};
    look.fg = QColor::fromRgba(TextStyle::resolve(style.fg, MColor::fontMain().rgba()));
    if (style.bg)
        look.bg = QColor::fromRgba(TextStyle::resolve(style.bg, 0xFFFFFFFF));
    if (style.has(TextStyle::Control)) {
        if (!style.fg)
            look.fg = QColor::fromRgba(kControlFg);
        if (!style.bg)
            look.bg = QColor::fromRgba(kControlBg);
    }
    if (style.has(TextStyle::Inverse)) {
        const QColor fg = look.bg.isValid() ? look.bg : QColor(Qt::white);
        look.bg = look.fg;
        look.fg = fg;
    }
    if (style.has(TextStyle::Dim)) {
        // Half way to the background.
        const QColor under = look.bg.isValid() ? look.bg : QColor(Qt::white);
        look.fg = QColor((look.fg.red() + under.red()) / 2, (look.fg.green() + under.green()) / 2,
                         (look.fg.blue() + under.blue()) / 2);
    }
    return look;
}

void ItemRecvView::paintRow(QPainter &painter, qint64 row, int y)
{
    const RecvLines::Row r = m_ctrl->lines().row(row);
    const qsizetype start = m_ctrl->toLocal(r.start);
    const qsizetype end = m_ctrl->toLocal(r.end);

    paintSpanBackgrounds(painter, start, end, y);
    const qsizetype selFrom = std::min(m_ctrl->selectionBase(), m_ctrl->selectionExtent());
    const qsizetype selTo = std::max(m_ctrl->selectionBase(), m_ctrl->selectionExtent());
    if (selFrom < selTo && selFrom <= end && selTo > start) {
        // A selected line end shows as one cell more.
        const qsizetype to = std::min(selTo, end + 1);
        const qreal from = xOf(start, std::max(selFrom, start));
        painter.fillRect(QRectF(from, y, xOf(start, to) - from, m_rowHeight),
                         QColor(0xB3, 0xD7, 0xFF));
    }

    // The row in pieces where a style or a match begins or ends.
    const QString cells = printable(QStringView(m_ctrl->text()).mid(start, end - start));
    const QList<StyleSpan> &spans = m_ctrl->spans();
    auto [si, sLast] = m_ctrl->spansIn(start, end);
    auto [mi, mLast] = m_ctrl->matchesIn(start, end);
    const qsizetype matchLength = m_ctrl->matchLength();
    qsizetype pos = start;
    while (pos < end) {
        while (si < sLast && m_ctrl->toLocal(spans.at(si).end) <= pos)
            ++si;
        while (mi < mLast && m_ctrl->matchStart(mi) + matchLength <= pos)
            ++mi;
        qsizetype next = end;
        const bool inSpan = si < sLast && m_ctrl->toLocal(spans.at(si).start) <= pos;
        if (si < sLast)
            next = std::min(next, m_ctrl->toLocal(inSpan ? spans.at(si).end : spans.at(si).start));
        const bool inMatch = mi < mLast && m_ctrl->matchStart(mi) <= pos;
        if (mi < mLast)
            next = std::min(next, m_ctrl->matchStart(mi) + (inMatch ? matchLength : 0));
        paintSegment(painter, cells, start, pos, next, inSpan ? spans.at(si).style : TextStyle(),
                     inMatch ? std::optional<QRgb>(m_ctrl->matchColor(mi)) : std::nullopt, y);
        pos = next;
    }
}

void ItemRecvView::paintSpanBackgrounds(QPainter &painter, qsizetype start, qsizetype end, int y)
{
    const QList<StyleSpan> &spans = m_ctrl->spans();
    const auto [first, last] = m_ctrl->spansIn(start, end);
    for (qsizetype i = first; i < last; ++i) {
        const Look look = lookOf(spans.at(i).style);
        if (!look.bg.isValid())
            continue;
        const qreal from = xOf(start, std::max(start, m_ctrl->toLocal(spans.at(i).start)));
        const qreal to = xOf(start, std::min(end, m_ctrl->toLocal(spans.at(i).end)));
        painter.fillRect(QRectF(from, y, to - from, m_rowHeight), look.bg);
    }
}

void ItemRecvView::paintSegment(QPainter &painter, const QString &cells, qsizetype rowStart,
                                qsizetype from, qsizetype to, const TextStyle &style,
                                std::optional<QRgb> matchColor, int y)
{
    if (to <= from)
        return;
    const QColor fg = matchColor ? QColor::fromRgba(*matchColor) : lookOf(style).fg;
    const int font = (style.has(TextStyle::Bold) ? 1 : 0) | (style.has(TextStyle::Italic) ? 2 : 0);
    if (font != 0)
        painter.setFont(m_fonts[font]);
    painter.setPen(fg);
    const qreal x = xOf(rowStart, from);
    painter.drawText(QPointF(x, y + m_ascent), cells.mid(from - rowStart, to - from));
    if (style.has(TextStyle::Underline)) {
        const qreal line = y + m_ascent + 2.5;
        painter.drawLine(QPointF(x, line), QPointF(xOf(rowStart, to), line));
    }
    if (font != 0)
        painter.setFont(m_font);
}

QRectF ItemRecvView::cellRect(int screenRow, qint64 column) const
{
    return QRectF(kPadding + qreal(column) * m_charWidth, kPadding + screenRow * m_rowHeight,
                  m_charWidth, m_rowHeight);
}

qsizetype ItemRecvView::caretOffset() const
{
    return std::max<qsizetype>(0, m_ctrl->text().size() - m_ctrl->caretBack());
}

QRect ItemRecvView::caretRect() const
{
    if (!m_keyboardMode)
        return {};
    const qint64 at = m_ctrl->toAbsolute(caretOffset());
    const RecvLines &lines = m_ctrl->lines();
    const qint64 row = lines.rowOf(at);
    const qint64 onScreen = row - verticalScrollBar()->value();
    if (onScreen < 0 || onScreen > visibleRows())
        return {};
    const RecvLines::Row r = lines.row(row);
    // At the end of a full row the caret stands at the start of the next one.
    const qint64 column = std::min<qint64>(at - r.start, lines.columns() - 1);
    return cellRect(int(onScreen), column).toAlignedRect();
}

void ItemRecvView::paintCaret(QPainter &painter)
{
    const QRect caret = caretRect();
    if (caret.isEmpty())
        return;
    QColor colour = MColor::main();
    if (hasFocus()) {
        colour.setAlpha(150);
        painter.fillRect(caret, colour);
    } else {
        painter.setPen(colour);
        painter.drawRect(caret.adjusted(0, 0, -1, -1));
    }
}

void ItemRecvView::setKeyboardMode(bool on)
{
    if (on == m_keyboardMode)
        return;
    m_keyboardMode = on;
    setAttribute(Qt::WA_InputMethodEnabled, on);
    if (on)
        setFocus(Qt::OtherFocusReason);
    repaintAll();
}

bool ItemRecvView::event(QEvent *event)
{
    // In keyboard mode the keys are the device's, before any shortcut of the window.
    if (m_keyboardMode && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool ItemRecvView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go to the device too.
    if (m_keyboardMode)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void ItemRecvView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_keyboardMode && !event->commitString().isEmpty())
        emit typed(0, Qt::NoModifier, event->commitString());
    event->accept();
}

void ItemRecvView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_keyboardMode)
        viewport()->update(caretRect());
}

void ItemRecvView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_keyboardMode)
        viewport()->update(caretRect());
}

qsizetype ItemRecvView::offsetAt(const QPoint &pos) const
{
    const RecvLines &lines = m_ctrl->lines();
    const qint64 row =
        verticalScrollBar()->value() + qFloor(qreal(pos.y() - kPadding) / m_rowHeight);
    const RecvLines::Row r = lines.row(std::clamp<qint64>(row, 0, lines.rowCount() - 1));
    const qint64 col =
        std::clamp<qint64>(qRound((pos.x() - kPadding) / m_charWidth), 0, r.end - r.start);
    return m_ctrl->toLocal(r.start + col);
}

QRect ItemRecvView::selectionRows() const
{
    if (!m_ctrl->hasSelection())
        return {};
    const qsizetype from = std::min(m_ctrl->selectionBase(), m_ctrl->selectionExtent());
    const qsizetype to = std::max(m_ctrl->selectionBase(), m_ctrl->selectionExtent());
    const qint64 top = verticalScrollBar()->value();
    const auto yOf = [&](qint64 row) {
        return kPadding + int(std::clamp<qint64>(row - top, -1, visibleRows() + 1)) * m_rowHeight;
    };
    const int y0 = yOf(rowOfOffset(from));
    const int y1 = yOf(rowOfOffset(std::max(from, to - 1)) + 1);
    const QRect rows(0, y0, viewport()->width(), y1 - y0);
    return rows.intersected(viewport()->rect());
}

void ItemRecvView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const qsizetype at = offsetAt(pos);
    if (m_sinceDoubleClick.isValid() &&
        m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (pos - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        m_sinceDoubleClick.invalidate();
        selectLineAt(at);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier)
        m_ctrl->setSelection(m_ctrl->selectionBase(), at);
    else
        m_ctrl->setCursor(at);
    m_selecting = true;
    viewport()->update();
}

void ItemRecvView::selectLineAt(qsizetype offset)
{
    // The line with its line break: in framed display one frame.
    const QString &text = m_ctrl->text();
    const qsizetype from = offset > 0 ? text.lastIndexOf(u'\n', offset - 1) + 1 : 0;
    const qsizetype br = text.indexOf(u'\n', offset);
    m_ctrl->setSelection(from, br < 0 ? text.size() : br + 1);
    m_selecting = false;
    viewport()->update();
    emit selectionChanged();
}

void ItemRecvView::dragTo(const QPoint &pos)
{
    // Dragging past the top or bottom edge scrolls on by one row per move.
    QScrollBar *bar = verticalScrollBar();
    if (pos.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (pos.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    const QPoint inside(pos.x(), std::clamp(pos.y(), 0, viewport()->height() - 1));
    m_ctrl->setSelection(m_ctrl->selectionBase(), offsetAt(inside));
    viewport()->update();
}

void ItemRecvView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().toPoint());
}

void ItemRecvView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && std::exchange(m_selecting, false))
        emit selectionChanged();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ItemRecvView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QString &text = m_ctrl->text();
    qsizetype from = offsetAt(event->position().toPoint());
    qsizetype to = from;
    while (from > 0 && isWordChar(text.at(from - 1)))
        --from;
    while (to < text.size() && isWordChar(text.at(to)))
        ++to;
    m_ctrl->setSelection(from, to);
    m_selecting = false;
    m_sinceDoubleClick.start();
    m_doubleClickAt = event->position().toPoint();
    viewport()->update();
    emit selectionChanged();
}

void ItemRecvView::keyPressEvent(QKeyEvent *event)
{
    if (m_keyboardMode) {
        emit typed(event->key(), event->modifiers(), event->text());
        event->accept();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        scrollToEnd();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ItemRecvView::contextMenuEvent(QContextMenuEvent *event)
{
    // Shown without a nested event loop; it deletes itself when closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(tr("复制"), this, [this] { copy(); });
    copyAction->setEnabled(m_ctrl->hasSelection());
    menu->addAction(tr("全选"), this, [this] { selectAll(); });
    menu->popup(event->globalPos());
}

void ItemRecvView::copy() const
{
    if (m_ctrl->hasSelection())
        QApplication::clipboard()->setText(m_ctrl->selectedText());
}

void ItemRecvView::selectAll()
{
    m_ctrl->setSelection(0, m_ctrl->text().size());
    viewport()->update();
    emit selectionChanged();
}
