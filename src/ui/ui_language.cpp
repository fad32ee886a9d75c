#include "ui/ui_language.h"

#include "ui/qt_translations.h"
#include "vl_lib/mlog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace {

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

bool UiLanguage::apply(bool english)
{
    if (QTranslator *old = installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    if (english) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(englishCatalogue())) {
            QCoreApplication::installTranslator(translator);
            installed() = translator;
            QtTranslations::apply(QLocale::English);
            return true;
        }
        delete translator;
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("cannot load %1: the interface stays Chinese").arg(englishCatalogue()));
    }
    QtTranslations::apply(QLocale::Chinese);
    return !english;
}

bool UiLanguage::isEnglish()
{
    return !installed().isNull();
}
