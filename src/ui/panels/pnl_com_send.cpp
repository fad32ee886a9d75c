#include "ui/panels/pnl_com_send.h"

#include "ui/dialogs/dlg_check_edit.h"
#include "ui/dialogs/file_picker.h"
#include "ui/items/item_check_editor.h"
#include "ui/items/item_icon_button.h"
#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/eutil.h"
#include "vl_lib/mlog.h"
#include "vl_lib/text/line_ending.h"
#include "vl_lib/ui/item_dropdown_button.h"
#include "vl_lib/ui/item_row_text_field.h"
#include "vl_lib/ui/m_color.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"
#include "vl_lib/ui/wh_btn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QStringList lineEndingLabels()
{
    QStringList labels;
    for (LineEnding::Kind kind : LineEnding::all())
        labels.append(LineEnding::label(kind));
    return labels;
}

ItemIconBtn *iconButton(const QString &name, const QString &tip, PnlComSend *owner,
                        void (PnlComSend::*action)())
{
    auto *button = new ItemIconBtn(ItemIconBtn::toggleIcon(name, false), 32, 32, tip);
    QObject::connect(button, &ItemIconBtn::tapped, owner,
                     ErrorCapture::guarded([owner, action] { (owner->*action)(); }));
    return button;
}

} // namespace

PnlComSend::PnlComSend(std::shared_ptr<Com> com, QWidget *parent)
    : QWidget(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("pnlComSend"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *options = new QHBoxLayout();
    options->setSpacing(4);
    m_hex = iconButton(QStringLiteral("assets/hex.svg"), tr("16进制"), this,
                       &PnlComSend::toggleHex);
    m_return = iconButton(QStringLiteral("assets/return.svg"), tr("加回车"), this,
                          &PnlComSend::toggleReturn);
    m_eol = new ItemDropdownButton(lineEndingLabels(), LineEnding::label(m_com->options.eol), 28);
    m_eol->setObjectName(QStringLiteral("lineEnding"));
    m_eol->setFixedWidth(kLineEndingWidth);
    m_eol->setToolTip(tr("加回车时发送的行尾"));
    connect(m_eol, &ItemDropdownButton::chosen, this,
            ErrorCapture::guarded([this](const QString &label) { chooseLineEnding(label); }));
    m_repeat = iconButton(QStringLiteral("assets/auto_repeat.svg"), tr("循环发送"), this,
                          &PnlComSend::toggleRepeat);
    ItemRowTextFieldOptions msOptions;
    msOptions.suffix = ItemRowTextField::greySuffix(QStringLiteral("ms"));
    m_repeatMs =
        new ItemRowTextField(QString::number(m_com->options.sendRepeatMs), QString(), msOptions);
    m_repeatMs->setFixedWidth(100);
    m_repeatMs->lineEdit()->setObjectName(QStringLiteral("repeatMs"));
    m_check =
        iconButton(QStringLiteral("assets/check_sum.svg"), QString(), this, &PnlComSend::editCheck);
    m_checkName = new QLabel(this);
    m_checkName->setObjectName(QStringLiteral("checkName"));
    MStyles::textStyleSecondary(MColor::main()).applyTo(m_checkName);
    for (QWidget *w : {static_cast<QWidget *>(m_hex), static_cast<QWidget *>(m_return),
                       static_cast<QWidget *>(m_eol), static_cast<QWidget *>(m_repeat),
                       static_cast<QWidget *>(m_repeatMs), static_cast<QWidget *>(m_check),
                       static_cast<QWidget *>(m_checkName)})
        options->addWidget(w);
    options->addStretch(1);
    column->addLayout(options);

    auto *sendRow = new QHBoxLayout();
    sendRow->setSpacing(4);
    m_file = iconButton(QStringLiteral("assets/file-open.svg"), tr("发送文件"), this,
                        &PnlComSend::toggleFile);
    m_sendBox = new QLineEdit(this);
    m_sendBox->setObjectName(QStringLiteral("sendBox"));
    m_sendBox->setFixedHeight(ItemRowTextField::kFieldHeight);
    MStyles::textStylePrimary().applyTo(m_sendBox);
    MStyles::textFieldDecoration(m_sendBox);
    m_sendBox->installEventFilter(this);
    connect(m_sendBox, &QLineEdit::returnPressed, this,
            ErrorCapture::guarded([this] { doEnter(); }));
    m_send = iconButton(QStringLiteral("assets/send.svg"), tr("发送"), this,
                        &PnlComSend::doSendButton);
    m_send->setActive(false);
    sendRow->addWidget(m_file);
    sendRow->addWidget(m_sendBox, 1);
    sendRow->addWidget(m_send);
    column->addLayout(sendRow);

    // The box starts with the entry's send text, also in file mode.
    setBox(m_com->options.sendStr, "send text 0:");
    rebuild();
}

QLineEdit *PnlComSend::repeatField() const
{
    return m_repeatMs->lineEdit();
}

void PnlComSend::rebuild()
{
    const bool connected = m_com->isConnected();
    m_hex->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/hex.svg"), m_com->options.sendHex));
    m_return->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/return.svg"), m_com->options.sendReturn));
    m_eol->setItems(lineEndingLabels(), LineEnding::label(m_com->options.eol));
    m_repeat->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/auto_repeat.svg"),
                                              m_com->options.sendRepeat));
    m_file->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/file-open.svg"), m_com->options.sendFile));
    const FrameCheck &check = m_com->options.sendCheck;
    m_check->setIcon(
        ItemIconBtn::toggleIcon(QStringLiteral("assets/check_sum.svg"), check.isSet()));
    m_check->setToolTipMsg(tr("校验: %1").arg(ItemCheckEditor::summary(check)));
    m_checkName->setText(check.isSet() ? check.algorithm : QString());
    m_repeatMs->lineEdit()->setEnabled(!m_com->options.sendRepeat);
    m_sendBox->setEnabled(!m_com->options.sendFile && !m_com->options.sendRepeat);
    m_send->setIcon(ItemIconBtn::toggleIcon(QStringLiteral("assets/send.svg"),
                                            connected && !m_com->options.sendRepeat));
    // Without an open port the send button has no action at all.
    if (connected != m_send->isActive())
        m_send->setActive(connected);
}

void PnlComSend::setBox(const QString &text, const char *trace)
{
    m_sendBox->setText(text);
    qCDebug(vlTrace).noquote() << trace << text;
}

void PnlComSend::rememberSendStr(const QString &text)
{
    if (m_com->options.sendStr == text)
        return;
    m_com->options.sendStr = text;
    ComManager::instance().doSaveLogged();
}

void PnlComSend::toggleHex()
{
    m_com->options.sendHex = !m_com->options.sendHex;
    rebuild();
    const QString text = m_sendBox->text();
    if (!m_com->options.sendFile && !text.isEmpty())
        setBox(m_com->options.sendHex ? EUtil::string2HexStr(text) : EUtil::hexStr2String(text),
               "send text 4:");
    ComManager::instance().doSaveLogged();
}

void PnlComSend::toggleReturn()
{
    m_com->options.sendReturn = !m_com->options.sendReturn;
    rebuild();
    ComManager::instance().doSaveLogged();
}

void PnlComSend::chooseLineEnding(const QString &label)
{
    for (LineEnding::Kind kind : LineEnding::all()) {
        if (LineEnding::label(kind) != label)
            continue;
        m_com->options.eol = kind;
        // Choosing an ending means sending it.
        m_com->options.sendReturn = true;
        rebuild();
        ComManager::instance().doSaveLogged();
        return;
    }
}

void PnlComSend::toggleRepeat()
{
    m_com->options.sendRepeat = !m_com->options.sendRepeat;
    if (m_com->options.sendRepeat) {
        if (!m_com->options.sendFile && m_sendBox->text().isEmpty()) {
            ShowDialog::alert(this, tr("请输入发送内容!"));
            m_com->options.sendRepeat = false;
            return;
        }
        m_com->options.sendStr = m_sendBox->text();
        setRepeatMs();
        m_com->startRepeatTimer();
    } else {
        m_com->stopRepeatTimer();
    }
    rebuild();
    ComManager::instance().doSaveLogged();
}

void PnlComSend::setRepeatMs()
{
    if (!m_com->options.sendRepeat)
        return;
    qint64 ms = EUtil::stringToInt(m_repeatMs->text());
    if (ms < kMinRepeatMs) {
        m_repeatMs->setText(QString::number(kMinRepeatMs));
        ms = kMinRepeatMs;
    }
    m_com->options.sendRepeatMs = int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

void PnlComSend::toggleFile()
{
    if (m_com->options.sendFile) {
        m_com->options.sendFile = false;
        setBox(QString(), "send text 5:");
        ComManager::instance().doSaveLogged();
    } else {
        // The dialog opens without a nested event loop; a cancelled one changes nothing.
        FilePicker::openFile(this, [this](const QString &path) {
            m_com->options.sendFile = true;
            m_com->options.sendFileName = path;
            setBox(path, "send text 6:");
            ComManager::instance().doSaveLogged();
            rebuild();
        });
        return;
    }
    rebuild();
}

void PnlComSend::editCheck()
{
    auto *dlg = new DlgCheckEdit(m_com->options.sendCheck, m_com->options.recvCheck,
                                 m_com->options.autoReplyCheckedOnly);
    ShowDialog::withContent(this, {WHBtn::ok(), WHBtn::cancel()}, dlg, tr("校验"),
                            [this, dlg](std::optional<QString> key) {
                                if (key != WHBtn::kOk)
                                    return;
                                m_com->options.sendCheck = dlg->sendCheck;
                                m_com->options.recvCheck = dlg->recvCheck;
                                m_com->options.autoReplyCheckedOnly = dlg->autoReplyCheckedOnly;
                                rebuild();
                                ComManager::instance().doSaveLogged();
                            });
}

void PnlComSend::doSendButton()
{
    if (!m_com->isConnected())
        return;
    if (m_com->options.sendFile) {
        m_com->doSendFile();
        return;
    }
    const QString text = m_sendBox->text();
    if (text.isEmpty())
        return;
    rememberSendStr(text);
    if (m_com->doSendStr() > 0)
        _doSendStr(text);
}

void PnlComSend::doEnter()
{
    // Enter does not look at the port: with the port closed nothing leaves it, yet the
    // text is recorded and the box emptied. A text the entry's encoding cannot send stays in
    // the box (the receive view says why).
    const QString text = m_sendBox->text();
    if (text.isEmpty())
        return;
    rememberSendStr(text);
    const int sent = m_com->doSend(text);
    // A refused send (a character the encoding cannot carry, a check that cannot be made)
    // keeps its text for another try.
    if (sent < 0)
        return;
    if (sent > 0)
        _doSendStr(text);
    setBox(QString(), "send text 7:");
    m_sendBox->setFocus();
}

void PnlComSend::_doSendStr(const QString &text)
{
    m_history.add(text);
}

void PnlComSend::_getSendStrPre()
{
    setBox(m_history.previous(), "send text 1:");
}

void PnlComSend::_getSendStrNext()
{
    setBox(m_history.next(), "send text 2:");
}

bool PnlComSend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sendBox && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            ErrorCapture::run([&] {
                if (key->key() == Qt::Key_Up)
                    _getSendStrPre();
                else
                    _getSendStrNext();
            });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
