#pragma once

#include "vl_lib/keyboard/key_mapper.h"
#include "vl_lib/keyboard/paced_send.h"

#include <QObject>

#include <memory>

class Com;
class ItemRecvView;

// Keyboard mode ("键盘直通") of one terminal: while on, the keys typed in the receive view go
// to the port as a terminal sends them (KeyMapper), in the entry's encoding and with its line
// ending, and are not echoed (the device echoes what it takes). Ctrl+] leaves the mode (Esc
// is the device's); Ctrl+Shift+C copies the selection, Ctrl+Shift+V pastes the clipboard at
// the pace of the settings (pasteMs), which a typed key or stopPaste() ends. A text the
// encoding cannot carry is not sent; the receive view says why.
class TerminalKeyboard : public QObject {
    Q_OBJECT
public:
    TerminalKeyboard(std::shared_ptr<Com> com, ItemRecvView *view, QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    void paste(const QString &text);
    void stopPaste();
    bool isPasting() const { return m_paste.isRunning(); }
    const PacedSend &pacedSend() const { return m_paste; }

    KeyMapper::Options keyOptions() const;

signals:
    void toggled(bool on);
    void pasteProgress(qsizetype sent, qsizetype total, bool running);

private:
    void typed(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void send(const QByteArray &bytes);

    std::shared_ptr<Com> m_com;
    ItemRecvView *m_view;
    PacedSend m_paste;
    bool m_on = false;
};
