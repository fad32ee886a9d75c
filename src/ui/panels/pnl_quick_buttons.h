#pragma once

#include <QScrollArea>

#include <memory>

class Com;
class ItemMouseRegion;
class QHBoxLayout;
class QuickCmd;

// The row of quick buttons of a terminal panel: one 70 x 30 card per quick-send slot,
// scrolling sideways when wider than the strip. A tap on a defined command sends it to the
// panel's port (or asks to open the port first); a tap on an empty slot, or a right tap on
// any, opens the editor.
class PnlQuickButtons : public QScrollArea {
    Q_OBJECT
public:
    explicit PnlQuickButtons(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    static constexpr int kButtonWidth = 70;
    static constexpr int kButtonHeight = 30;
    static constexpr int kGap = 5;
    // The row is as tall as the kit's text buttons, such as the auto-reply button at the end
    // of the strip, with the quick buttons centred in it, so that the two line up.
    static constexpr int kRowHeight = 32;

    // Makes the buttons anew from the quick command list.
    void showQuickButtonList();
    void editQuickCmd(const std::shared_ptr<QuickCmd> &cmd);
    void tapQuickCmd(const std::shared_ptr<QuickCmd> &cmd);

    int hoverQuickIndex() const { return m_hoverQuickIndex; }
    const QList<ItemMouseRegion *> &buttons() const { return m_buttons; }

private:
    void setHover(int index, bool inside);

    std::shared_ptr<Com> m_com;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<ItemMouseRegion *> m_buttons;
    int m_hoverQuickIndex = -1;
};
