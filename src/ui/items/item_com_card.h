#pragma once

#include "ui/items/item_counter_text.h"
#include "ui/items/item_elided_label.h"

#include <QWidget>

#include <memory>
#include <optional>

class Com;
class ItemActivityLight;
class ItemCard;
class ItemIconBtn;
class ItemMouseRegion;
class QLabel;

// One port entry's card in the port list: name and line settings with the settings and
// connect buttons (a name too long for the card is cut in the middle, keeping the buttons
// in reach and the port number in sight), then the receive and send lights and counters with the
// clear button. refresh() brings texts, icons, tooltips and lights up to date with the entry in
// place, so a busy port costs no rebuild; a changed count repaints only its own box. What the
// user asks of the card goes to its panel as signals. While the entry waits for a lost device
// to come back, the card says so and its connect button ends the wait.
class ItemComCard : public QWidget {
    Q_OBJECT
public:
    explicit ItemComCard(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    static constexpr int kButtonSize = 34;
    static constexpr int kIconSize = 22;

    void refresh();
    // Shows another entry (a list reuses its cards as it scrolls).
    void setCom(std::shared_ptr<Com> com);

    const std::shared_ptr<Com> &com() const { return m_com; }
    ItemMouseRegion *region() const { return m_region; }
    ItemCard *card() const { return m_card; }
    ItemElidedLabel *nameLabel() const { return m_name; }
    QLabel *parametersLabel() const { return m_parameters; }
    ItemIconBtn *setupButton() const { return m_setup; }
    ItemIconBtn *connectButton() const { return m_connect; }
    ItemIconBtn *cleanButton() const { return m_clean; }
    ItemActivityLight *recvLight() const { return m_recvLight; }
    ItemActivityLight *sendLight() const { return m_sendLight; }
    ItemCounterText *recvCountLabel() const { return m_recvCount; }
    ItemCounterText *sendCountLabel() const { return m_sendCount; }

signals:
    void tapped();           // anywhere outside the buttons
    void setupRequested();   // settings (offered only while the port is closed)
    void connectRequested(); // open or close the port, or cancel a connect under way
    void cleanRequested();   // clear the counters

private:
    enum class Link { Closed, Connecting, Open };

    QWidget *firstRow();
    QWidget *counterRow();
    Link currentLink() const;
    void applyLink(Link link);
    // A lost device is being waited for: shown over the closed state.
    void applyWaiting(bool waiting);

    std::shared_ptr<Com> m_com;
    // The state the buttons show; none before the first refresh.
    std::optional<Link> m_shownLink;
    std::optional<bool> m_shownWaiting;

    ItemMouseRegion *m_region = nullptr;
    ItemCard *m_card = nullptr;
    ItemElidedLabel *m_name = nullptr;
    QLabel *m_parameters = nullptr;
    ItemIconBtn *m_setup = nullptr;
    ItemIconBtn *m_connect = nullptr;
    ItemIconBtn *m_clean = nullptr;
    ItemActivityLight *m_recvLight = nullptr;
    ItemActivityLight *m_sendLight = nullptr;
    ItemCounterText *m_recvCount = nullptr;
    ItemCounterText *m_sendCount = nullptr;
};
