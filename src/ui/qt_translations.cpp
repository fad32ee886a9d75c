#include "ui/qt_translations.h"

#include "vl_lib/mlog.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <optional>

namespace {

// Texts of Qt's own that its Chinese catalogue (Qt 6.4) lacks: the kinds of entry that the
// file dialog names in its type column.
class ChineseGaps : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> kinds{
            {"Drive", QStringLiteral("驱动器")},  {"File", QStringLiteral("文件")},
            {"Folder", QStringLiteral("文件夹")}, {"Shortcut", QStringLiteral("快捷方式")},
            {"Unknown", QStringLiteral("未知")},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return kinds.value(QByteArray(sourceText));
    }
};

// What apply installed: Qt's catalogue, its gaps, and the default locale found before.
struct Applied {
    QPointer<QTranslator> catalogue;
    QPointer<QTranslator> gaps;
    std::optional<QLocale> previousLocale;
};

Applied &applied()
{
    static Applied state;
    return state;
}

void removeApplied()
{
    Applied &state = applied();
    for (QPointer<QTranslator> *translator : {&state.catalogue, &state.gaps}) {
        if (QTranslator *t = *translator) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    if (state.previousLocale) {
        QLocale::setDefault(*state.previousLocale);
        state.previousLocale.reset();
    }
}

} // namespace

bool QtTranslations::apply(QLocale::Language language, const QString &dir)
{
    removeApplied();
    if (language == QLocale::English || language == QLocale::C)
        return false;
    const QString folder = dir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : dir;
    const QLocale locale(language);
    // Every widget text of Qt is in its base module's catalogue.
    auto *catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete catalogue;
        MLog::e(QStringLiteral("MDATA"),
                QStringLiteral("no Qt translation for %1 in %2: Qt's own dialogs stay in English")
                    .arg(locale.name(), folder));
        return false;
    }
    Applied &state = applied();
    QCoreApplication::installTranslator(catalogue);
    state.catalogue = catalogue;
    if (language == QLocale::Chinese) {
        state.gaps = new ChineseGaps(QCoreApplication::instance());
        QCoreApplication::installTranslator(state.gaps);
    }
    // Qt's locale-dependent texts too (the file types the file dialog lists).
    state.previousLocale = QLocale();
    QLocale::setDefault(locale);
    return true;
}

bool QtTranslations::isApplied()
{
    return !applied().catalogue.isNull();
}
