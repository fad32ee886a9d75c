#pragma once

#include <QString>

// The interface language: Chinese, the program's own, unless English is chosen. English
// installs the program's built-in English catalogue and leaves Qt's own texts in English;
// Chinese installs no catalogue of the program's and Qt's Chinese one. Chosen once at
// start: the window's texts are made in the language installed at the time.
class UiLanguage {
public:
    // The program's English catalogue, built in.
    static QString englishCatalogue() { return QStringLiteral(":/i18n/varnaline_en.qm"); }

    // Installs the language, replacing what an earlier call installed. Returns false when
    // the English catalogue cannot be loaded (logged; the interface stays Chinese).
    static bool apply(bool english);
    // Whether the program's English catalogue is installed.
    static bool isEnglish();
};
