#pragma once

#include "vl_lib/ui/dlg_mine.h"

#include <QStringList>

#include <memory>

class AutoReply;
class ItemButton;
class ItemCheckEditor;
class ItemIconBtn;
class ItemRowDropdown;
class QLabel;
class QLineEdit;

// Edits one auto-reply rule (a working copy owned by the list editor): the match type,
// then either the receive and send data with their options, or, for a script rule, the
// script file's path and a short description of the script interface; below either, the check
// appended to the rule's replies. Option buttons change the working rule at once; the three
// texts, the match type and the check are stored into it by the check on "确定", which never
// refuses.
class DlgAutorplItem : public DlgMine {
    Q_OBJECT
public:
    explicit DlgAutorplItem(std::shared_ptr<AutoReply> rule, QWidget *parent = nullptr);

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 300;
    static constexpr int kLabelWidth = 80;

    // The drop-down's entries: "任意输入" first, then the types 0 to 4.
    static QStringList typeLabels();
    // The script interface description, line by line.
    static QStringList helpLines();

    const std::shared_ptr<AutoReply> &rule() const { return m_rule; }
    QString selectedLabel() const { return m_selectedLabel; }
    bool showsScript() const;

    // Choosing a match type in the drop-down.
    void selectLabel(const QString &label);
    // The option buttons of the plain view.
    void toggleRecvHex();
    void toggleSendHex();
    void toggleReturn();
    void toggleEcho();
    // The script view's file-open button: a chosen file's path fills the path field.
    void pickScriptFile();
    // Opens the script workbench on the rule as the fields now describe it.
    void openBench();

    // The list the rule belongs to: the workbench keeps its frames under this name.
    QString listName;

    ItemRowDropdown *typeRow() const { return m_typeRow; }
    QWidget *plainView() const { return m_plainView; }
    QWidget *scriptView() const { return m_scriptView; }
    QLineEdit *recvField() const { return m_recvField; }
    QLineEdit *sendField() const { return m_sendField; }
    QLineEdit *scriptField() const { return m_scriptField; }
    ItemIconBtn *recvHexButton() const { return m_recvHex; }
    ItemIconBtn *sendHexButton() const { return m_sendHex; }
    ItemIconBtn *returnButton() const { return m_return; }
    ItemIconBtn *echoButton() const { return m_echo; }
    ItemIconBtn *fileOpenButton() const { return m_fileOpen; }
    QLabel *helpLabel() const { return m_help; }
    ItemButton *benchButton() const { return m_bench; }
    ItemCheckEditor *checkEditor() const { return m_checkEditor; }

protected:
    std::optional<QString> _doCheck() override;

private:
    QWidget *_showOtherType();
    QWidget *_showMatchTypeJs();
    // Brings visibility, enabled states and option tints in line with the working rule.
    void refresh();

    std::shared_ptr<AutoReply> m_rule;
    QString m_selectedLabel;
    ItemRowDropdown *m_typeRow = nullptr;
    QWidget *m_plainView = nullptr;
    QWidget *m_scriptView = nullptr;
    QLineEdit *m_recvField = nullptr;
    QLineEdit *m_sendField = nullptr;
    QLineEdit *m_scriptField = nullptr;
    ItemIconBtn *m_recvHex = nullptr;
    ItemIconBtn *m_sendHex = nullptr;
    ItemIconBtn *m_return = nullptr;
    ItemIconBtn *m_echo = nullptr;
    ItemIconBtn *m_fileOpen = nullptr;
    QLabel *m_help = nullptr;
    ItemButton *m_bench = nullptr;
    ItemCheckEditor *m_checkEditor = nullptr;
};
