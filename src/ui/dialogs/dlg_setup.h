#pragma once

#include "vl_lib/ui/dlg_mine.h"

class ItemIconBtn;
class ItemRowDropdown;
class ItemRowTextField;
class QLabel;

// The settings: the file-name templates of the receive record and of the script log, each
// with a button that fills its field from the native save-file dialog, and the legend of
// the placeholders, and the interface language (applied at the next start, as the note
// beside it says). The check hands both texts and the chosen language back as they stand.
class DlgSetup : public DlgMine {
    Q_OBJECT
public:
    DlgSetup(const QString &fileLog, const QString &fileJsLog, bool english = false,
             QWidget *parent = nullptr);

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 200;
    static constexpr int kLabelWidth = 150;
    static constexpr int kLanguageWidth = 140;
    static constexpr int kLanguageHeight = 30;

    // The language choices, each named in its own language: Chinese, English.
    static QStringList languages();

    // The legend's texts, column by column, each one or two lines.
    static QList<QStringList> legend();

    // The outputs, set by the check.
    QString fileLog() const { return m_fileLog; }
    QString fileJsLog() const { return m_fileJsLog; }
    bool english() const { return m_english; }

    ItemRowTextField *logRow() const { return _ctrlLogFile; }
    ItemRowTextField *jsLogRow() const { return _ctrlJsLogFile; }
    ItemIconBtn *logFileButton() const { return m_logButton; }
    ItemIconBtn *jsLogFileButton() const { return m_jsLogButton; }
    ItemRowDropdown *languageRow() const { return m_languageRow; }
    QLabel *languageNote() const { return m_languageNote; }

protected:
    std::optional<QString> _doCheck() override;

private:
    ItemRowTextField *templateRow(const QString &text, const QString &label, ItemIconBtn *&button);
    QWidget *languageLine();

    QString m_fileLog;
    QString m_fileJsLog;
    bool m_english;
    ItemRowTextField *_ctrlLogFile = nullptr;
    ItemRowTextField *_ctrlJsLogFile = nullptr;
    ItemIconBtn *m_logButton = nullptr;
    ItemIconBtn *m_jsLogButton = nullptr;
    ItemRowDropdown *m_languageRow = nullptr;
    QLabel *m_languageNote = nullptr;
};
