#pragma once

#include "vl_lib/check/frame_check.h"
#include "vl_lib/ui/dlg_mine.h"

class ItemCheckEditor;
class ItemRowDropdown;

// The check dialog of a port entry's send side: the check appended to what the send box sends
// (algorithm, byte order, range), the check received frames are held against (algorithm and
// byte order, over the whole frame before it), and whether auto-reply answers only frames whose
// check matches.
class DlgCheckEdit : public DlgMine {
    Q_OBJECT
public:
    DlgCheckEdit(const FrameCheck &sendCheck, const FrameCheck &recvCheck,
                 bool autoReplyCheckedOnly, QWidget *parent = nullptr);

    // Preset by the caller; read back after an accepted OK.
    FrameCheck sendCheck;
    FrameCheck recvCheck;
    bool autoReplyCheckedOnly = false;

    ItemCheckEditor *sendEditor() const { return m_send; }
    ItemCheckEditor *recvEditor() const { return m_recv; }
    ItemRowDropdown *checkedOnlyRow() const { return m_checkedOnly; }

    // "开" and "关".
    static QStringList switchChoices();

protected:
    std::optional<QString> _doCheck() override;

private:
    ItemCheckEditor *m_send;
    ItemCheckEditor *m_recv;
    ItemRowDropdown *m_checkedOnly;
};
