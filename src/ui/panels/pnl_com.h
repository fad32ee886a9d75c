#pragma once

#include "ui/my_text_controller.h"
#include "vl_lib/com/entry/recv_text.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

class Com;
class ItemAutoReplyButton;
class ItemFieldView;
class ItemIconBtn;
class ItemLineBar;
class ItemRecvView;
class ItemSearchBar;
class PnlComSend;
class PnlPlot;
class PnlQuickButtons;
class QHBoxLayout;
class QLabel;
class TerminalKeyboard;
class TextOptionsMenu;
struct MyBusEvent;

// The terminal panel of one port entry: the receive view with its search bar, the receive
// toolbar, the strip of quick buttons, and the send side.
//
// The view mirrors the entry's receive text, which the port's thread appends to. A show_recv
// of the entry only arms an update; at most once per kCoalesceMs the panel takes what the
// entry appended since the last update (it keeps the entry's count of appended characters
// and of clears) and drops what the entry dropped at the head. A hidden panel takes nothing;
// when the view is out of step with the entry (after it was hidden or "窗口显示" was off,
// after the entry was cleared elsewhere, after more than the whole text arrived at once) it
// takes the whole text again.
class PnlCom : public QWidget {
    Q_OBJECT
public:
    explicit PnlCom(std::shared_ptr<Com> com, QWidget *parent = nullptr);
    ~PnlCom() override;

    static constexpr int kCoalesceMs = 16;

    // Toolbar entries, left to right.
    enum Tool {
        recvHexTool,
        timeTool,
        showSendTool,
        windowTool,
        saveTool,
        scrollTool,
        searchTool,
        cleanTool,
        toolCount
    };

    const std::shared_ptr<Com> &com() const { return m_com; }

    // "窗口显示": while off, received text and search jumps leave the view alone.
    bool windowShow = true;
    // "滚动显示": keep the view at its end as text arrives.
    bool autoScroll = true;
    // Search bar: 0 hidden, 1 shown.
    double searchOpacity = 0.0;

    // Puts text, the entry's whole receive text, into the view and follows the end when
    // autoScroll is on.
    void _setRecvText(const QString &text, const QList<StyleSpan> &spans = {},
                      qsizetype cursorBack = 0);
    // Applies the text announced since the last update (normally run by the coalescing
    // timer; public for tests and the bench).
    void flushRecv();
    bool hasPendingRecv() const;
    // The coalescing timer (for the bench, which times the updates it runs).
    const QTimer *flushTimer() const { return &m_flushTimer; }

    // Refreshes icons, tints and enabled states from the port entry and the view state.
    void rebuild();

    // Toolbar actions.
    void toggleRecvHex();
    void toggleTimeFlag();
    void toggleShowSend();
    void toggleWindowShow();
    void toggleSave();
    void toggleAutoScroll();
    void toggleSearch();
    void doClean();
    // The search bar's "搜索" (and Enter) and "关闭".
    void doSearch();
    void closeSearch();

    MyTextControll &recvController() { return _ctrlRecv; }
    ItemRecvView *recvView() const { return m_recvView; }
    // What the selected bytes read as, over the receive view's top-right corner.
    ItemFieldView *fieldView() const { return m_fieldView; }
    ItemSearchBar *searchBar() const { return m_searchBar; }
    ItemIconBtn *toolButton(Tool tool) const { return m_tools[tool]; }
    // DTR, RTS, break and the modem lights in the toolbar.
    ItemLineBar *lineBar() const { return m_lineBar; }
    PnlComSend *sendSide() const { return m_send; }
    // The live plot above the receive view, shown by its toggle after "保存".
    PnlPlot *plot() const { return m_plot; }
    PnlQuickButtons *quickButtons() const { return m_quick; }
    // The text settings (encoding, ANSI, control characters) and keyboard mode ("键盘直通"),
    // in the toolbar after the plot toggle; the paste under way beside them.
    ItemIconBtn *textButton() const { return m_textButton; }
    TextOptionsMenu *textMenu() const { return m_textMenu; }
    ItemIconBtn *keyboardButton() const { return m_keyboardButton; }
    ItemIconBtn *pasteStopButton() const { return m_pasteStop; }
    QLabel *pasteLabel() const { return m_pasteLabel; }
    TerminalKeyboard *keyboard() const { return m_keyboard; }
    void toggleKeyboard();
    void showTextMenu();
    // The right end of the strip below the toolbar, holding the auto-reply button.
    QHBoxLayout *autoReplySlot() const { return m_autoReplySlot; }
    ItemAutoReplyButton *autoReplyButton() const { return m_autoReply; }

signals:
    // Keyboard mode went on or off (the tab shows it).
    void keyboardModeChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildRecvArea();
    QWidget *withPlot(QWidget *recvArea);
    QWidget *buildToolbar();
    QWidget *buildStrip();
    void buildTextTools(QHBoxLayout *row, int at);
    void showPasteProgress(qsizetype sent, qsizetype total, bool running);
    void onBusEvent(const MyBusEvent &event);
    void onShowRecv(const QVariantMap &data);
    void takeWholeText();
    void onShowSearch(int offset);
    void onScrolled();
    // Shows the bytes of the receive view's selection in the field view.
    void showSelectedFields();
    void placeFieldView();
    void toggleAndSave(bool &flag);

    std::shared_ptr<Com> m_com;
    MyTextControll _ctrlRecv;
    ItemRecvView *m_recvView = nullptr;
    QWidget *m_recvArea = nullptr;
    ItemFieldView *m_fieldView = nullptr;
    ItemSearchBar *m_searchBar = nullptr;
    ItemIconBtn *m_tools[toolCount] = {};
    PnlQuickButtons *m_quick = nullptr;
    QHBoxLayout *m_autoReplySlot = nullptr;
    ItemAutoReplyButton *m_autoReply = nullptr;
    PnlComSend *m_send = nullptr;
    PnlPlot *m_plot = nullptr;
    ItemLineBar *m_lineBar = nullptr;
    ItemIconBtn *m_textButton = nullptr;
    TextOptionsMenu *m_textMenu = nullptr;
    ItemIconBtn *m_keyboardButton = nullptr;
    QLabel *m_pasteLabel = nullptr;
    ItemIconBtn *m_pasteStop = nullptr;
    TerminalKeyboard *m_keyboard = nullptr;

    // The entry's counts of appended characters and of clears at the last update, and
    // whether the view has to take the whole text again.
    RecvText::Mark m_synced;
    bool m_outOfStep = false;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};
