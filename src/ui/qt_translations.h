#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (file dialogs, the context menus of text fields, standard buttons) in the
// interface language, from Qt's translation catalogues (Debian qt6-translations-l10n), with
// the few that Qt's Chinese catalogue lacks filled in; Qt's default locale follows, so that
// the file types a file dialog lists are named in that language too.
class QtTranslations {
public:
    // Makes Qt's own texts speak the language, replacing what an earlier call installed.
    // English is Qt's own language and needs no catalogue. A catalogue that cannot be
    // loaded is logged and leaves Qt's English texts. dir is Qt's translations folder when
    // empty. Returns whether Qt's texts are translated now.
    static bool apply(QLocale::Language language, const QString &dir = {});
    static bool isApplied();
};
