#pragma once

#include <QWidget>

class ItemButton;
class QLabel;

// The program's own title bar: logo and "<title>-V <version>" on the left; the tool
// buttons (add port, auto-reply manager, settings), a gap and the window buttons
// (minimise, maximise / restore, quit) on the right. The tool buttons ask the page for
// its dialogs through signals.
class PnlHeader : public QWidget {
    Q_OBJECT
public:
    PnlHeader(const QString &title, bool maximized, QWidget *parent = nullptr);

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

signals:
    void addComRequested();
    void autoReplyManagerRequested();
    void setupRequested();
    // The maximise / restore button changed the window (the new state).
    void maximizedChanged(bool maximized);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ItemButton *iconButton(const QString &icon, const QString &toolTip);

    bool m_maximized;
    QLabel *m_title = nullptr;
    ItemButton *m_add = nullptr;
    ItemButton *m_autoReply = nullptr;
    ItemButton *m_setup = nullptr;
    ItemButton *m_minimize = nullptr;
    ItemButton *m_maximize = nullptr;
    ItemButton *m_quit = nullptr;
};
