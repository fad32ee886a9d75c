#pragma once

#include "vl_lib/check/frame_check.h"

#include <QStringList>
#include <QWidget>

class ItemDropdownButton;
class ItemRowDropdown;
class ItemRowTextField;
class QLineEdit;

// Edits one check: the algorithm ("无" or a name of the checksum catalogue), the byte order of
// its value (inactive for one-byte values and for none), and, where the check is appended to a
// send, the range it covers: the first byte (0 is the frame's first) and the bytes left out at
// the end. A name the catalogue does not know (from a later version's file) is offered too, so
// that it is kept.
class ItemCheckEditor : public QWidget {
    Q_OBJECT
public:
    ItemCheckEditor(const FrameCheck &check, bool withRange, int labelWidth,
                    QWidget *parent = nullptr);

    static constexpr int kRowHeight = 36;

    // What the controls hold now.
    FrameCheck check() const;
    void setCheck(const FrameCheck &check);

    // "低字节在前" and "高字节在前", in the order of FrameCheck::bigEndian false, true.
    static QStringList orderChoices();
    // The check in a few words: "无", or the name and byte order ("CRC-16/MODBUS, 低字节在前"),
    // with the range when it is not the whole frame.
    static QString summary(const FrameCheck &check);

    ItemDropdownButton *algorithmList() const;
    ItemDropdownButton *orderList() const;
    // Null without a range.
    QLineEdit *fromField() const;
    QLineEdit *skipEndField() const;

signals:
    // The user changed something.
    void changed();

private:
    void redraw();
    QStringList algorithmChoices() const;

    FrameCheck m_check;
    ItemRowDropdown *m_algorithm = nullptr;
    ItemRowDropdown *m_order = nullptr;
    ItemRowTextField *m_from = nullptr;
    ItemRowTextField *m_skipEnd = nullptr;
};
