#include "ui/items/text_options_menu.h"

#include "vl_lib/com/com_manager.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/error_capture.h"

#include <QActionGroup>

TextOptionsMenu::TextOptionsMenu(std::shared_ptr<Com> com, QWidget *parent)
    : QMenu(parent), m_com(std::move(com))
{
    setObjectName(QStringLiteral("textOptions"));
    addEncodings();
    addSeparator();
    addSwitches();
    addSeparator();
    addKeyboard();
    refresh();
}

void TextOptionsMenu::addEncodings()
{
    addSection(tr("文本编码"));
    auto *group = new QActionGroup(this);
    for (TextEncoding::Kind kind : TextEncoding::all()) {
        QAction *choice = addAction(TextEncoding::label(kind));
        choice->setCheckable(true);
        choice->setData(int(kind));
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, ErrorCapture::guarded([this, kind] {
                    m_com->options.encoding = kind;
                    store(true);
                }));
    }
}

void TextOptionsMenu::addSwitches()
{
    struct Switch {
        QString text;
        bool ComOptions::*flag;
    };
    const Switch switches[] = {
        {tr("ANSI 颜色"), &ComOptions::ansi},
        {tr("显示控制字符"), &ComOptions::ctrlVisible},
        {tr("记录时去掉 ANSI"), &ComOptions::ansiStrip},
    };
    for (const Switch &item : switches) {
        QAction *toggle = addAction(item.text);
        toggle->setCheckable(true);
        const auto flag = item.flag;
        connect(toggle, &QAction::toggled, this, ErrorCapture::guarded([this, flag](bool on) {
                    if (m_com->options.*flag == on)
                        return;
                    m_com->options.*flag = on;
                    store(true);
                }));
    }
}

void TextOptionsMenu::addKeyboard()
{
    addSection(tr("键盘直通"));
    auto *backspace = new QActionGroup(this);
    const std::pair<QString, bool> keys[] = {{tr("退格键发送 DEL (0x7F)"), true},
                                             {tr("退格键发送 BS (0x08)"), false}};
    for (const auto &[text, del] : keys) {
        QAction *choice = addAction(text);
        choice->setCheckable(true);
        choice->setData(del);
        backspace->addAction(choice);
        connect(choice, &QAction::triggered, this, ErrorCapture::guarded([this, del = del] {
                    MConfig::instance().backspaceDel = del;
                    store(false);
                }));
    }
    QMenu *pace = addMenu(tr("粘贴间隔"));
    pace->setObjectName(QStringLiteral("pasteMs"));
    auto *paces = new QActionGroup(pace);
    for (int ms : pasteChoices()) {
        QAction *choice = pace->addAction(tr("每字节 %1 ms").arg(ms));
        choice->setCheckable(true);
        choice->setData(ms);
        paces->addAction(choice);
        connect(choice, &QAction::triggered, this, ErrorCapture::guarded([this, ms] {
                    MConfig::instance().pasteMs = ms;
                    store(false);
                }));
    }
}

void TextOptionsMenu::refresh()
{
    const ComOptions &options = m_com->options;
    const MConfig &config = MConfig::instance();
    const QList<QAction *> all =
        actions() + findChild<QMenu *>(QStringLiteral("pasteMs"))->actions();
    for (QAction *item : all) {
        const QSignalBlocker quiet(item);
        if (item->text() == tr("ANSI 颜色"))
            item->setChecked(options.ansi);
        else if (item->text() == tr("显示控制字符"))
            item->setChecked(options.ctrlVisible);
        else if (item->text() == tr("记录时去掉 ANSI"))
            item->setChecked(options.ansiStrip);
        else if (item->text().startsWith(tr("退格键发送")))
            item->setChecked(item->data().toBool() == config.backspaceSendsDel());
        else if (item->parent() != this && item->isCheckable())
            item->setChecked(item->data().toInt() == config.pasteMsPerByte());
        else if (item->isCheckable())
            item->setChecked(item->data().toInt() == int(options.encoding));
    }
}

QAction *TextOptionsMenu::action(const QString &text) const
{
    const QList<QAction *> all =
        actions() + findChild<QMenu *>(QStringLiteral("pasteMs"))->actions();
    for (QAction *item : all) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

void TextOptionsMenu::store(bool entry)
{
    if (entry)
        ComManager::instance().doSaveLogged();
    else
        ErrorCapture::run([] { MConfig::instance().doSave(); });
    refresh();
    emit changed();
}
