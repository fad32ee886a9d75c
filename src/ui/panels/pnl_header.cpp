#include "ui/panels/pnl_header.h"

#include "vl_lib/error_capture.h"
#include "vl_lib/ui/item_button.h"
#include "vl_lib/ui/m_styles.h"
#include "vl_lib/ui/show_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kIconSize = 22;
constexpr int kLogoSize = 36;
constexpr int kGroupGap = 16;

QString maximizeIcon(bool maximized)
{
    return maximized ? QStringLiteral("assets/icons/maximize-1.svg")
                     : QStringLiteral("assets/icons/maximize-2.svg");
}
} // namespace

PnlHeader::PnlHeader(const QString &title, bool maximized, QWidget *parent)
    : QWidget(parent), m_maximized(maximized)
{
    setObjectName(QStringLiteral("pnlHeader"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(4);

    auto *logo = new QLabel(this);
    logo->setPixmap(MIcons::tinted(QStringLiteral("assets/icons/logo.png"), QColor(), kLogoSize,
                                   devicePixelRatioF()));
    row->addWidget(logo);
    row->addSpacing(8);
    m_title = new QLabel(title + QStringLiteral("-V ") + kVersion, this);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    MStyles::textStylePrimary(MColor::fontMain(), 18, 500).applyTo(m_title);
    row->addWidget(m_title);
    row->addStretch(1);

    m_add = iconButton(QStringLiteral("assets/add-circle.svg"), tr("添加串口"));
    m_autoReply =
        iconButton(QStringLiteral("assets/auto_reply.svg"), tr("自动应答管理"));
    m_setup = iconButton(QStringLiteral("assets/setup.svg"), tr("软件设置"));
    m_minimize = iconButton(QStringLiteral("assets/icons/minimize-1.svg"), {});
    m_maximize = iconButton(maximizeIcon(m_maximized), {});
    m_quit = iconButton(QStringLiteral("assets/icons/quit.svg"), {});
    connect(m_add, &ItemButton::clicked, this, &PnlHeader::addComRequested);
    connect(m_autoReply, &ItemButton::clicked, this, &PnlHeader::autoReplyManagerRequested);
    connect(m_setup, &ItemButton::clicked, this, &PnlHeader::setupRequested);
    connect(m_minimize, &ItemButton::clicked, this,
            ErrorCapture::guarded([this] { doMinimize(); }));
    connect(m_maximize, &ItemButton::clicked, this,
            ErrorCapture::guarded([this] { doToggleMaximize(); }));
    connect(m_quit, &ItemButton::clicked, this, ErrorCapture::guarded([this] { doQuit(); }));
    for (ItemButton *button : {m_add, m_autoReply, m_setup})
        row->addWidget(button);
    row->addSpacing(kGroupGap);
    for (ItemButton *button : {m_minimize, m_maximize, m_quit})
        row->addWidget(button);
}

ItemButton *PnlHeader::iconButton(const QString &icon, const QString &toolTip)
{
    auto *button = ItemButton::roundIcon(MIcon{icon, MColor::fontMain(), kIconSize}, this);
    button->setToolTip(toolTip); // the window buttons carry none
    return button;
}

void PnlHeader::setMaximized(bool maximized)
{
    m_maximized = maximized;
    m_maximize->setIcon(MIcon{maximizeIcon(maximized), MColor::fontMain(), kIconSize});
}

void PnlHeader::doMinimize()
{
    window()->showMinimized();
}

void PnlHeader::doToggleMaximize()
{
    const bool restore = m_maximized;
    if (restore)
        window()->showNormal();
    else
        window()->showMaximized();
    emit maximizedChanged(!restore);
}

void PnlHeader::doQuit()
{
    ShowDialog::confirm(this, tr("退出程序吗?"), [](std::optional<bool> yes) {
        // Ports stay as they are and nothing is written: every change is already saved.
        if (yes.value_or(false))
            QCoreApplication::exit(0);
    });
}

void PnlHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MColor::background());
}
