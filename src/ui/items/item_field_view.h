#pragma once

#include <QByteArray>
#include <QRect>
#include <QWidget>

class ItemButton;
class QLabel;
class QTableWidget;

// The field view over the receive view: what the selected bytes read as. For 1 to 8 bytes a
// table of the types that fit, from the first byte (widest first: float, unsigned, signed;
// 32-bit values also with their words swapped), in both byte orders, and the bits; for 3 bytes
// or more, the catalogue's checks that the last 1, 2 or 4 bytes match over the bytes before
// them. "复制" copies all of it as text (tab-separated), Ctrl+C the selected cells; "关闭" hides
// the view until the next selection.
class ItemFieldView : public QWidget {
    Q_OBJECT
public:
    explicit ItemFieldView(QWidget *parent = nullptr);

    static constexpr int kWidth = 480;
    // Frames longer than this are not searched for a matching check.
    static constexpr qsizetype kMaxMatchBytes = 4096;
    static constexpr int kMinHeight = 120;

    // Shows what bytes read as; hides the view for none.
    void showBytes(const QByteArray &bytes);
    // The part of the parent the view lies over, and the part of it not to cover (the rows
    // of the selection): the view keeps to the room's right edge, below or above the part to
    // leave clear, on the side with more room, and scrolls its table when it is short of
    // height; when neither side has room for kMinHeight it lies in the top corner.
    void setRoom(const QRect &room, const QRect &clear = {});
    const QByteArray &bytes() const { return m_bytes; }

    // The view as text, as "复制" puts it on the clipboard.
    QString text() const;
    void copy() const;

    QTableWidget *table() const { return m_table; }
    QLabel *title() const { return m_title; }
    // "校验匹配: ..."; hidden for fewer than 3 bytes.
    QLabel *matches() const { return m_matches; }
    ItemButton *copyButton() const { return m_copy; }
    ItemButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTable();
    void place();
    QString matchText() const;
    void copySelectedCells() const;

    QByteArray m_bytes;
    QRect m_room;
    QRect m_clear;
    QLabel *m_title;
    ItemButton *m_copy;
    ItemButton *m_close;
    QTableWidget *m_table;
    QLabel *m_matches;
};
