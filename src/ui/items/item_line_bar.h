#pragma once

#include <QWidget>

#include <memory>

class Com;
class ItemLinePill;
class QLabel;

// The line controls and lights of a port entry's open port, for the terminal toolbar: DTR
// and RTS toggles showing each line's level (a line the flow control drives is inactive),
// a break button, the modem input lights CTS, DSR, DCD and RI, and, where the port's driver
// counts them, the line errors since connect. Everything is inactive and dark while the
// port is closed. It shows the entry's ComLines and changes the lines through it.
class ItemLineBar : public QWidget {
    Q_OBJECT
public:
    explicit ItemLineBar(std::shared_ptr<Com> com, QWidget *parent = nullptr);

    void refresh();

    ItemLinePill *dtrToggle() const { return m_dtr; }
    ItemLinePill *rtsToggle() const { return m_rts; }
    ItemLinePill *breakButton() const { return m_break; }
    // CTS, DSR, DCD, RI.
    ItemLinePill *inputLight(int index) const { return m_inputs[index]; }
    QLabel *errorLabel() const { return m_errors; }

private:
    void refreshOutputs(bool open);
    void refreshInputs(bool open);
    void refreshErrors();

    std::shared_ptr<Com> m_com;
    ItemLinePill *m_dtr = nullptr;
    ItemLinePill *m_rts = nullptr;
    ItemLinePill *m_break = nullptr;
    ItemLinePill *m_inputs[4] = {};
    QLabel *m_errors = nullptr;
};
