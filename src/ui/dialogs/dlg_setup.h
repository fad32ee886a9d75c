#pragma once

#include "vl_lib/ui/dlg_mine.h"

class ItemIconBtn;
class ItemRowTextField;

// The settings: the file-name templates of the receive record and of the script log, each
// with a button that fills its field from the native save-file dialog, and the legend of
// the placeholders. The check hands both texts back exactly as they stand.
class DlgSetup : public DlgMine {
    Q_OBJECT
public:
    DlgSetup(const QString &fileLog, const QString &fileJsLog, QWidget *parent = nullptr);

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 200;
    static constexpr int kLabelWidth = 150;

    // The legend's texts, column by column, each one or two lines.
    static QList<QStringList> legend();

    // The outputs, set by the check.
    QString fileLog() const { return m_fileLog; }
    QString fileJsLog() const { return m_fileJsLog; }

    ItemRowTextField *logRow() const { return _ctrlLogFile; }
    ItemRowTextField *jsLogRow() const { return _ctrlJsLogFile; }
    ItemIconBtn *logFileButton() const { return m_logButton; }
    ItemIconBtn *jsLogFileButton() const { return m_jsLogButton; }

protected:
    std::optional<QString> _doCheck() override;

private:
    ItemRowTextField *templateRow(const QString &text, const QString &label, ItemIconBtn *&button);

    QString m_fileLog;
    QString m_fileJsLog;
    ItemRowTextField *_ctrlLogFile = nullptr;
    ItemRowTextField *_ctrlJsLogFile = nullptr;
    ItemIconBtn *m_logButton = nullptr;
    ItemIconBtn *m_jsLogButton = nullptr;
};
