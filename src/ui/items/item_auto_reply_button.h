#pragma once

#include <QWidget>

#include <memory>

class Com;
class ItemButton;

// The terminal's auto-reply button for one port entry: an outlined "应答使能" in the
// success colour while the entry answers automatically, "应答禁用" in the error colour
// while it does not, with the list's name in the tooltip. A tap switches auto-reply off
// after a confirmation, or lets the user choose a list (setAutoRply), offering the
// manager on the way. Changes are written to the port list at once and reported
// (autoReplyChanged), so the panel can rebuild.
class ItemAutoReplyButton : public QWidget {
    Q_OBJECT
public:
    explicit ItemAutoReplyButton(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    // Re-makes the button from the entry's current state.
    void refresh();

    void onTap();
    // Chooses a list for the entry: with no list at all, says so and opens the manager
    // first; then the selector with "管理", "确定" and "取消".
    void setAutoRply();

    ItemButton *button() const { return m_button; }
    // The tooltip's figures: what each rule of the list did since connect; empty while
    // auto-reply is off.
    QString statsText() const;
    const std::shared_ptr<Com> &com() const { return m_com; }

signals:
    void autoReplyChanged();

protected:
    // The button's tooltip, with the figures as they are when it is asked for.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selector; withManage adds the "管理" button, which opens the manager and then
    // the selector again without it.
    void select(bool withManage);
    void enableWith(const QString &name);
    void changed();

    std::shared_ptr<Com> m_com;
    ItemButton *m_button = nullptr;
};
