#include "ui/my_app.h"

#include "ui/page_main.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(PageMain::kTitle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_home = new PageMain(this);
    layout->addWidget(m_home);
}

void MyApp::showAndFocus()
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowState(windowState() &
                   ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(kStartSize);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), kStartSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setMinimumSize(kStartSize);
    show();
    raise();
    activateWindow();
}
