#pragma once

#include "ui/show_com.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class ItemIconBtn;
class ItemTabView;
class QLabel;

// The terminal tabs: one tab per port entry whose shown flag is set, each holding the
// entry's terminal panel, and a close button over the strip's top-right corner that closes
// the tab in front. New tabs come last; a tab keeps its panel until it is closed. A tab in
// keyboard mode has the mark kKeyboardMark before its name.
class PnlRight : public QWidget {
    Q_OBJECT
public:
    explicit PnlRight(QWidget *parent = nullptr);

    static constexpr QStringView kKeyboardMark = u"⌨ ";

    // Brings the tabs up to date with the shown entries and requests the tab of the entry
    // with that id (the first tab when there is none).
    void doInitView(const std::optional<QString> &id = std::nullopt);
    // Shows the tabs on the tab view.
    void rebuild();
    // The close button: clears the shown flag of the entry in front and drops its tab.
    void doClose();

    const QList<ShowCom> &showComs() const { return m_showComs; }
    const QStringList &titles() const { return m_titles; }
    int requestedIndex() const { return m_requestedIndex; }
    ItemTabView *tabView() const { return m_tabView; }
    ItemIconBtn *closeButton() const { return m_closeButton; }
    // That a card opens its terminal here, shown while there is no tab.
    QLabel *hint() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeCloseButton();
    static QString titleOf(const ShowCom &tab);
    void markKeyboardMode(PnlCom *panel);

    QList<ShowCom> m_showComs;
    QStringList m_titles;
    int m_requestedIndex = 0;
    // The requested tab is an entry's own: bring it to the front even when the tab view
    // would leave the strip alone.
    bool m_bringToFront = false;
    // update_right arrived while hidden.
    bool m_stale = false;
    QList<QPointer<PnlCom>> m_retired;
    ItemTabView *m_tabView;
    ItemIconBtn *m_closeButton;
    QLabel *m_hint;
};
