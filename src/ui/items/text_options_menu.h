#pragma once

#include <QMenu>

#include <memory>

class Com;

// The terminal's text settings, from its toolbar: the entry's encoding ("文本编码"), "ANSI
// 颜色", control characters as symbols, "记录时去掉 ANSI"; and keyboard mode's Backspace and
// paste pace (program settings). A choice is stored at once (the port list or the settings
// file) and reported by changed().
class TextOptionsMenu : public QMenu {
    Q_OBJECT
public:
    explicit TextOptionsMenu(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    // Paste paces offered, in ms per byte.
    static QList<int> pasteChoices() { return {0, 1, 2, 5, 10, 20, 50}; }

    // Ticks the entries as the settings stand.
    void refresh();
    // The entry that carries a text (for tests).
    QAction *action(const QString &text) const;

signals:
    void changed();

private:
    void addEncodings();
    void addSwitches();
    void addKeyboard();
    void store(bool entry);

    std::shared_ptr<Com> m_com;
};
