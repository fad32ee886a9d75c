#pragma once

#include <QWidget>

#include <functional>

class ItemButton;
class QLabel;

// What the title bar's three tool buttons do (the page's dialogs).
struct PnlHeaderActions {
    std::function<void()> addCom;
    std::function<void()> openAutoReplyManager;
    std::function<void()> openSetup;
};

// The program's own title bar: logo and "<title>-V <version>" on the left; the tool
// buttons (add port, auto-reply manager, settings), a gap and the window buttons
// (minimise, maximise / restore, quit) on the right.
class PnlHeader : public QWidget {
    Q_OBJECT
public:
    PnlHeader(const QString &title, bool maximized, std::function<void(bool)> onMaximized,
              const PnlHeaderActions &actions, QWidget *parent = nullptr);

    static constexpr int kHeight = 60;
    static constexpr QLatin1String kVersion{"1.05"};

    // Rebuild with the page's maximised flag (picks the maximise / restore icon).
    void setMaximized(bool maximized);
    bool maximized() const { return m_maximized; }

    // Window buttons.
    void doMinimize();
    // Goes by the page's flag, not by the window: restores when the flag is set,
    // maximises otherwise, and reports the new state.
    void doToggleMaximize();
    // Asks "退出程序吗?"; on "确定" the event loop ends with exit status 0.
    void doQuit();

    QLabel *titleLabel() const { return m_title; }
    ItemButton *addButton() const { return m_add; }
    ItemButton *autoReplyButton() const { return m_autoReply; }
    ItemButton *setupButton() const { return m_setup; }
    ItemButton *minimizeButton() const { return m_minimize; }
    ItemButton *maximizeButton() const { return m_maximize; }
    ItemButton *quitButton() const { return m_quit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ItemButton *iconButton(const QString &icon, const QString &toolTip,
                           std::function<void()> onPress);

    bool m_maximized;
    std::function<void(bool)> m_onMaximized;
    QLabel *m_title = nullptr;
    ItemButton *m_add = nullptr;
    ItemButton *m_autoReply = nullptr;
    ItemButton *m_setup = nullptr;
    ItemButton *m_minimize = nullptr;
    ItemButton *m_maximize = nullptr;
    ItemButton *m_quit = nullptr;
};
