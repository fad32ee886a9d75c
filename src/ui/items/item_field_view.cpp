#include "ui/items/item_field_view.h"

#include "ui/items/item_check_editor.h"
#include "vl_lib/check/frame_check.h"
#include "vl_lib/fields/byte_fields.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Type = ByteFields::Type;
using Order = ByteFields::Order;

constexpr int kRowHeight = 20;

// One row of the table: a type, read in both byte orders, or with its words swapped.
struct FieldRow {
    Type type;
    bool swapped;
};

// Widest first; within a width float, unsigned, signed; then the 32-bit word swaps.
constexpr FieldRow kRows[] = {
    {Type::Float64, false}, {Type::UInt64, false}, {Type::Int64, false},  {Type::Float32, false},
    {Type::UInt32, false},  {Type::Int32, false},  {Type::Float32, true}, {Type::UInt32, true},
    {Type::Int32, true},    {Type::UInt16, false}, {Type::Int16, false},  {Type::UInt8, false},
    {Type::Int8, false},
};

// A cell whose tooltip holds its whole text (a long float may be cut) after the tip.
QTableWidgetItem *cell(const QString &text, const QString &tip = {})
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(tip.isEmpty() ? text : tip + u'\n' + text);
    return item;
}

} // namespace

ItemFieldView::ItemFieldView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fieldView"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 6, 6);
    column->setSpacing(2);
    auto *header = new QHBoxLayout();
    header->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("fieldTitle"));
    MStyles::textStyleSecondary(MColor::fontMain(), 12).applyTo(m_title);
    m_copy = ItemButton::text(tr("复制"), this);
    m_close = ItemButton::text(tr("关闭"), this);
    connect(m_copy, &ItemButton::clicked, this, [this] { copy(); });
    connect(m_close, &ItemButton::clicked, this, [this] { hide(); });
    header->addWidget(m_title, 1);
    header->addWidget(m_copy);
    header->addWidget(m_close);
    column->addLayout(header);

    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("fieldTable"));
    m_table->setHorizontalHeaderLabels({tr("类型"), tr("高字节在前"), tr("低字节在前")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->setMinimumHeight(3 * kRowHeight);
    MStyles::textStyleSecondary(MColor::fontMain(), 12).applyTo(m_table);
    m_table->installEventFilter(this);
    m_matches = new QLabel(this);
    m_matches->setObjectName(QStringLiteral("fieldMatches"));
    m_matches->setWordWrap(true);
    m_matches->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MStyles::textStyleSecondary(MColor::fontMain(), 12).applyTo(m_matches);
    column->addWidget(m_matches);
    column->addWidget(m_table, 1);
    hide();
}

void ItemFieldView::showBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    if (bytes.isEmpty()) {
        hide();
        return;
    }
    const ByteFields fields(bytes);
    QString title =
        (bytes.size() == 1 ? tr("1 字节: ") : tr("%1 字节: ").arg(bytes.size())) + fields.hexText();
    if (bytes.size() > ByteFields::kMaxBytes)
        title += QStringLiteral(" …");
    m_title->setText(title);
    fillTable();
    m_matches->setVisible(bytes.size() >= 3);
    m_matches->setText(matchText());
    show();
    raise();
    place();
}

void ItemFieldView::setRoom(const QRect &room, const QRect &clear)
{
    m_room = room;
    m_clear = clear;
    if (isVisible())
        place();
}

void ItemFieldView::place()
{
    constexpr int kGap = 6;
    if (auto *l = layout())
        l->activate();
    const int wanted = sizeHint().height();
    int top = m_room.top() + kGap;
    int space = m_room.height() - 2 * kGap;
    if (m_clear.isValid() && m_clear.intersects(m_room)) {
        const int below = m_room.bottom() - m_clear.bottom() - 2 * kGap;
        const int above = m_clear.top() - m_room.top() - 2 * kGap;
        if (std::max(below, above) >= std::min(wanted, int(kMinHeight))) {
            space = std::max(below, above);
            top = below >= above ? m_clear.bottom() + kGap + 1
                                 : m_clear.top() - kGap - std::min(wanted, space);
        }
    }
    const int height = std::max(std::min(wanted, space), minimumSizeHint().height());
    setGeometry(m_room.right() - kGap - width() + 1, top, width(), height);
}

void ItemFieldView::fillTable()
{
    const bool values = m_bytes.size() <= ByteFields::kMaxBytes;
    m_table->setVisible(values);
    m_table->clearContents();
    m_table->setRowCount(0);
    if (!values)
        return;
    const ByteFields fields(m_bytes);
    const QString swapTip =
        tr("32 位值的两个 16 位字交换 (Modbus 设备常用): 高字节在前为 CDAB, 低字节在前为 BADC");
    for (const FieldRow &row : kRows) {
        const Order high = row.swapped ? Order::HighFirstWordsSwapped : Order::HighFirst;
        const Order low = row.swapped ? Order::LowFirstWordsSwapped : Order::LowFirst;
        if (!fields.fits(row.type, high))
            continue;
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        const QString name = ByteFields::nameOf(row.type);
        m_table->setItem(r, 0,
                         cell(row.swapped ? tr("%1 字交换").arg(name) : name,
                              row.swapped ? swapTip : QString()));
        m_table->setItem(
            r, 1,
            cell(fields.text(row.type, high), row.swapped ? QStringLiteral("CDAB") : QString()));
        if (ByteFields::sizeOf(row.type) == 1) {
            // One byte has no order.
            m_table->setSpan(r, 1, 1, 2);
        } else {
            m_table->setItem(
                r, 2,
                cell(fields.text(row.type, low), row.swapped ? QStringLiteral("BADC") : QString()));
        }
    }
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    m_table->setItem(r, 0, cell(tr("位")));
    m_table->setItem(r, 1, cell(fields.bitsText()));
    m_table->setSpan(r, 1, 1, 2);
    const int height = m_table->horizontalHeader()->height() + (r + 1) * kRowHeight + 4;
    m_table->setMaximumHeight(height);
    m_table->setMinimumHeight(std::min(height, 6 * kRowHeight));
}

QString ItemFieldView::matchText() const
{
    if (m_bytes.size() < 3)
        return {};
    if (m_bytes.size() > kMaxMatchBytes)
        return tr("校验匹配: 超过 %1 字节, 未查找").arg(kMaxMatchBytes);
    QStringList found;
    for (const FrameCheck &match : FrameCheck::matchesOf(m_bytes))
        found.append(ItemCheckEditor::summary(match));
    return tr("末尾校验匹配: %1")
        .arg(found.isEmpty() ? tr("无") : found.join(QStringLiteral("; ")));
}

QString ItemFieldView::text() const
{
    QStringList lines{m_title->text()};
    if (m_table->isVisibleTo(this)) {
        for (int r = 0; r < m_table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m_table->columnCount(); ++c) {
                if (const QTableWidgetItem *item = m_table->item(r, c))
                    cells.append(item->text());
            }
            lines.append(cells.join(u'\t'));
        }
    }
    if (!m_matches->text().isEmpty() && m_matches->isVisibleTo(this))
        lines.append(m_matches->text());
    return lines.join(u'\n');
}

void ItemFieldView::copy() const
{
    QApplication::clipboard()->setText(text());
}

void ItemFieldView::copySelectedCells() const
{
    QModelIndexList indexes = m_table->selectionModel()->selectedIndexes();
    std::sort(indexes.begin(), indexes.end());
    QStringList lines;
    int lastRow = -1;
    QStringList cells;
    for (const QModelIndex &index : std::as_const(indexes)) {
        if (index.row() != lastRow && lastRow >= 0) {
            lines.append(cells.join(u'\t'));
            cells.clear();
        }
        lastRow = index.row();
        cells.append(index.data().toString());
    }
    if (!cells.isEmpty())
        lines.append(cells.join(u'\t'));
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

bool ItemFieldView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event) == QKeySequence::Copy) {
        copySelectedCells();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ItemFieldView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor::fromRgba(MColor::kCardBorder));
    painter.setBrush(MColor::background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
