#include "ui/vl_application.h"

#include "ui/ui_language.h"
#include "vl_lib/com/m_config.h"
#include "vl_lib/com/managers.h"
#include "vl_lib/error_capture.h"
#include "vl_lib/ui/m_styles.h"

#include <QFont>
#include <QWidget>

VlApplication::VlApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setFont(themeFont());
    MStyles::installTooltipLook();
}

bool VlApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QEvent::Type type = event->type();
        const bool widgetEvent = receiver && receiver->isWidgetType() && type != QEvent::Timer &&
                                 type != QEvent::MetaCall;
        if (widgetEvent)
            ErrorCapture::reportToolkit(std::current_exception());
        else
            ErrorCapture::reportGlobal(std::current_exception());
        return false;
    }
}

void VlApplication::runStartup()
{
    Managers::runStartup();
    // The interface language of the settings, Qt's own dialogs and menus included.
    ErrorCapture::run([] { UiLanguage::apply(MConfig::instance().isEnglish()); });
}

QFont VlApplication::themeFont()
{
    QFont font;
    // Listed in order of preference; Qt takes the first that is installed, so the
    // Chinese texts render on machines without the Windows font too.
    font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    return font;
}
