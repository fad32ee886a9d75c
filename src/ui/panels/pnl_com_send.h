#pragma once

#include "vl_lib/send_history.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class Com;
class ItemDropdownButton;
class ItemIconBtn;
class ItemRowTextField;
class QLabel;
class QLineEdit;

// The send side of a terminal panel: the options row (hexadecimal send, line end and which
// one, repeat with its interval, the check with the name of the one appended) and the send row
// (file mode, send box, send button), with the history of sent texts that the Up and Down keys
// browse in the send box.
class PnlComSend : public QWidget {
    Q_OBJECT
public:
    explicit PnlComSend(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    static constexpr int kMinRepeatMs = 10;
    static constexpr int kLineEndingWidth = 72;

    // Icons, tints and enabled states from the port entry.
    void rebuild();

    // The controls' actions.
    void toggleHex();
    void toggleReturn();
    // The line ending "加回车" appends: LF, CR or CR LF.
    void chooseLineEnding(const QString &label);
    void toggleRepeat();
    void toggleFile();
    // Opens the check dialog (DlgCheckEdit); OK takes its settings into the entry and saves.
    void editCheck();
    void doSendButton();
    void doEnter();

    // History (SendHistory): record a sent text; Up and Down put an entry into the box.
    void _doSendStr(const QString &text);
    void _getSendStrPre();
    void _getSendStrNext();
    const QStringList &sendHistory() const { return m_history.entries(); }
    int historyIndex() const { return m_history.index(); }

    // Reads the interval field while repeat is on (below 10 ms becomes 10).
    void setRepeatMs();

    QLineEdit *sendBox() const { return m_sendBox; }
    QLineEdit *repeatField() const;
    ItemIconBtn *hexButton() const { return m_hex; }
    ItemIconBtn *returnButton() const { return m_return; }
    ItemDropdownButton *lineEndingList() const { return m_eol; }
    ItemIconBtn *repeatButton() const { return m_repeat; }
    ItemIconBtn *fileButton() const { return m_file; }
    ItemIconBtn *checkButton() const { return m_check; }
    // The appended check's name beside its button; empty without one.
    QLabel *checkLabel() const { return m_checkName; }
    ItemIconBtn *sendButton() const { return m_send; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBox(const QString &text, const char *trace);
    void rememberSendStr(const QString &text);

    std::shared_ptr<Com> m_com;
    SendHistory m_history;
    ItemIconBtn *m_hex;
    ItemIconBtn *m_return;
    ItemDropdownButton *m_eol;
    ItemIconBtn *m_repeat;
    ItemRowTextField *m_repeatMs;
    ItemIconBtn *m_check;
    QLabel *m_checkName;
    ItemIconBtn *m_file;
    QLineEdit *m_sendBox;
    ItemIconBtn *m_send;
};
