#pragma once

#include <QWidget>

class ItemCard;
class ItemDraggableArea;
class MainSplitView;
class PnlHeader;
class PnlList;

// The program's only screen: the title bar over the split view of the port list (left)
// and the terminal tabs (right). Dialogs open over it.
class PageMain : public QWidget {
    Q_OBJECT
public:
    explicit PageMain(QWidget *parent = nullptr);

    static constexpr QLatin1String kTitle{"Varnaline"};
    static constexpr int kLeftStart = 300;
    static constexpr int kLeftMin = 280;
    static constexpr int kRightMin = 600;

    // Stores the new maximised state and rebuilds, so the title bar shows the matching
    // maximise / restore icon.
    void _onMaximized(bool maximized);
    bool maximized() const { return m_maximized; }

    // Rebuilds the page from the current records (on update_all).
    void rebuild();

    // The title bar's tool buttons. addCom: the add-port dialog; on "ok" the new entry is
    // added, the list saved and update_list announced.
    void addCom();
    void openAutoReplyManager();
    void openSetup();

    PnlHeader *header() const { return m_header; }
    ItemDraggableArea *titleArea() const { return m_titleArea; }
    MainSplitView *splitView() const { return _ctrlMainSplitView; }
    ItemCard *leftCard() const { return m_leftCard; }
    ItemCard *rightCard() const { return m_rightCard; }
    // The panes' contents: the port list panel on the left, the terminal tabs on the right.
    PnlList *listPane() const { return m_listPane; }
    QWidget *rightPane() const { return m_rightPane; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_maximized = false;
    PnlHeader *m_header = nullptr;
    ItemDraggableArea *m_titleArea = nullptr;
    MainSplitView *_ctrlMainSplitView = nullptr;
    ItemCard *m_leftCard = nullptr;
    ItemCard *m_rightCard = nullptr;
    PnlList *m_listPane = nullptr;
    QWidget *m_rightPane = nullptr;
};
