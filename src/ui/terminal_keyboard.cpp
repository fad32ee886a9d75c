#include "ui/terminal_keyboard.h"

#include "ui/items/item_recv_view.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"

#include <QApplication>
#include <QClipboard>

TerminalKeyboard::TerminalKeyboard(std::shared_ptr<Com> com, ItemRecvView *view, QObject *parent)
    : QObject(parent), m_com(std::move(com)), m_view(view),
      m_paste([this](const QByteArray &bytes) { send(bytes); })
{
    connect(m_view, &ItemRecvView::typed, this,
            ErrorCapture::guarded([this](int key, Qt::KeyboardModifiers modifiers,
                                         const QString &text) { typed(key, modifiers, text); }));
    connect(&m_paste, &PacedSend::progress, this, [this](qsizetype sent, qsizetype total) {
        emit pasteProgress(sent, total, m_paste.isRunning());
    });
}

void TerminalKeyboard::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (!on)
        stopPaste();
    m_view->setKeyboardMode(on);
    emit toggled(on);
}

KeyMapper::Options TerminalKeyboard::keyOptions() const
{
    KeyMapper::Options options;
    options.encoding = m_com->options.encoding;
    options.enter = m_com->options.eol;
    options.backspaceDel = MConfig::instance().backspaceSendsDel();
    return options;
}

void TerminalKeyboard::typed(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (!m_on)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (ctrl && key == Qt::Key_BracketRight) {
        setOn(false);
        return;
    }
    if (ctrl && shift && key == Qt::Key_C) {
        m_view->copy();
        return;
    }
    if (ctrl && shift && key == Qt::Key_V) {
        paste(QApplication::clipboard()->text());
        return;
    }
    const KeyMapper::Result result = KeyMapper::map(key, modifiers, text, keyOptions());
    if (!result.refusal.isEmpty()) {
        m_com->showNote(result.refusal);
        return;
    }
    if (result.bytes.isEmpty())
        return;
    // The user takes over from a paste under way.
    stopPaste();
    m_view->scrollToEnd();
    send(result.bytes);
}

void TerminalKeyboard::paste(const QString &text)
{
    if (text.isEmpty())
        return;
    const KeyMapper::Result result = KeyMapper::paste(text, keyOptions());
    if (!result.refusal.isEmpty()) {
        m_com->showNote(result.refusal);
        return;
    }
    m_paste.start(result.bytes, MConfig::instance().pasteMsPerByte());
}

void TerminalKeyboard::stopPaste()
{
    m_paste.stop();
}

void TerminalKeyboard::send(const QByteArray &bytes)
{
    m_com->doSendTyped(bytes);
}
