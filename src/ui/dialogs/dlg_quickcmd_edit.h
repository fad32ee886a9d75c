#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/ui/dlg_mine.h"

class ItemCheckEditor;
class ItemIconBtn;
class ItemRowTextField;

// The quick command dialog's content: the name and the data of one quick-send slot, its two
// options, hexadecimal data and an added line feed, and the check appended after them.
class DlgQuickCmdEdit : public DlgMine {
    Q_OBJECT
public:
    DlgQuickCmdEdit(const QString &name, const QString &sendStr, bool isHex, bool addReturn,
                    const FrameCheck &check = {}, QWidget *parent = nullptr);

    // Preset by the caller; read back after an accepted OK.
    QString name;
    QString sendStr;
    bool isHex = false;
    bool addReturn = false;
    FrameCheck check;

    void toggleHex();
    void toggleReturn();

    ItemRowTextField *nameRow() const { return m_name; }
    ItemRowTextField *sendRow() const { return m_send; }
    ItemIconBtn *hexButton() const { return m_hex; }
    ItemIconBtn *returnButton() const { return m_return; }
    ItemCheckEditor *checkEditor() const { return m_check; }

protected:
    std::optional<QString> _doCheck() override;

private:
    void rebuild();

    ItemRowTextField *m_name;
    ItemRowTextField *m_send;
    ItemIconBtn *m_hex;
    ItemIconBtn *m_return;
    ItemCheckEditor *m_check;
};
