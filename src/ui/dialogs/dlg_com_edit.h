#pragma once

#include "vl_lib/ui/dlg_mine.h"

#include <QStringList>

#include <functional>
#include <memory>

class Com;
class ItemRowDropdown;
class ItemRowTextField;
class QLabel;
class QLayout;

// The port settings dialog's content: port name, line settings and frame gap of one port
// entry, and beside them its flow control, the DTR and RTS levels at connect and whether a
// lost device is reconnected. It always edits an entry of its own: a new one when none is
// given (on the first free system port), else the given one, which callers make an
// independent twin of the live entry. Choices write into the entry at once; the frame gap is
// taken on "ok". The system's ports are listed with what is known of their devices. Below the
// line settings: the text encoding, ANSI colours, control characters as symbols and whether
// the receive file keeps escape sequences.
//
// Beside the system ports, a network port name ("rfc2217://HOST:PORT", "tcp://HOST:PORT")
// can be typed: while the field holds one it is the entry's port, checked on "ok" (an alert
// says what is wrong with a malformed name). For raw TCP the line settings do not apply and
// are shown greyed.
class DlgComEdit : public DlgMine {
    Q_OBJECT
public:
    explicit DlgComEdit(std::shared_ptr<Com> com = nullptr, QWidget *parent = nullptr);

    // The first column (port, line settings, frame gap); the second one beside it.
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 390;
    static constexpr int kLineColumnWidth = 240;
    static constexpr int kColumnGap = 20;
    static constexpr int kLabelWidth = 80;
    static constexpr int kMinGapTime = 10;

    // The entry being edited (the result).
    std::shared_ptr<Com> com;

    const QStringList &sysComList() const { return m_sysComList; }
    // What the port list shows for each system port, in the same order.
    const QStringList &sysComTexts() const { return m_sysComTexts; }
    // Flow control choices in FlowControl order; "开" and "关" for the switches.
    static QStringList flowChoices();
    static QStringList switchChoices();
    const QStringList &baudChoices() const { return m_baudChoices; }
    const QStringList &dataBitChoices() const { return m_dataBitChoices; }
    const QStringList &stopBitChoices() const { return m_stopBitChoices; }
    const QStringList &parityChoices() const { return m_parityChoices; }

    ItemRowDropdown *portRow() const { return m_portRow; }
    ItemRowDropdown *baudRow() const { return m_baudRow; }
    ItemRowDropdown *dataBitsRow() const { return m_dataBitsRow; }
    ItemRowDropdown *stopBitsRow() const { return m_stopBitsRow; }
    ItemRowDropdown *parityRow() const { return m_parityRow; }
    ItemRowTextField *gapTimeRow() const { return _ctrlGapTime; }
    ItemRowDropdown *flowRow() const { return m_flowRow; }
    ItemRowDropdown *dtrRow() const { return m_dtrRow; }
    ItemRowDropdown *rtsRow() const { return m_rtsRow; }
    ItemRowDropdown *reconnectRow() const { return m_reconnectRow; }
    ItemRowDropdown *encodingRow() const { return m_encodingRow; }
    ItemRowDropdown *ansiRow() const { return m_ansiRow; }
    ItemRowDropdown *ctrlRow() const { return m_ctrlRow; }
    ItemRowDropdown *ansiStripRow() const { return m_ansiStripRow; }
    // The encodings by their labels, in TextEncoding order; "保留" and "去掉" for the escape
    // sequences of the receive file.
    static QStringList encodingChoices();
    static QStringList stripChoices();
    ItemRowTextField *networkRow() const { return m_networkRow; }
    QLabel *networkHint() const { return m_networkHint; }

protected:
    // Stores the frame gap (below 10 becomes 10); never refuses.
    std::optional<QString> _doCheck() override;

private:
    void buildView();
    void listSystemPorts();
    QLayout *buildLineColumn();
    void addTextRows(QLayout *column);
    ItemRowDropdown *addRow(QLayout *column, const QStringList &items, const QString &label,
                            std::function<void(const QString &)> apply);
    // Shows the entry's current values in the drop-downs.
    void redraw();
    void networkEdited(const QString &text);

    QStringList m_sysComList;
    QStringList m_sysComTexts;
    QStringList m_baudChoices;
    QStringList m_dataBitChoices;
    QStringList m_stopBitChoices;
    QStringList m_parityChoices;

    ItemRowDropdown *m_portRow = nullptr;
    ItemRowDropdown *m_baudRow = nullptr;
    ItemRowDropdown *m_dataBitsRow = nullptr;
    ItemRowDropdown *m_stopBitsRow = nullptr;
    ItemRowDropdown *m_parityRow = nullptr;
    ItemRowTextField *_ctrlGapTime = nullptr;
    ItemRowDropdown *m_flowRow = nullptr;
    ItemRowDropdown *m_dtrRow = nullptr;
    ItemRowDropdown *m_rtsRow = nullptr;
    ItemRowDropdown *m_reconnectRow = nullptr;
    ItemRowDropdown *m_encodingRow = nullptr;
    ItemRowDropdown *m_ansiRow = nullptr;
    ItemRowDropdown *m_ctrlRow = nullptr;
    ItemRowDropdown *m_ansiStripRow = nullptr;
    ItemRowTextField *m_networkRow = nullptr;
    QLabel *m_networkHint = nullptr;
    // The system port the entry takes when the network field is emptied.
    QString m_serialChoice;
};
