#pragma once

#include "vl_lib/ui/dlg_mine.h"

class ItemIconBtn;
class QLineEdit;

// The receive-save dialog's content: the file name template for the received text, a
// button that picks a path with the save-file dialog, and a help on the placeholders.
class DlgComSave : public DlgMine {
    Q_OBJECT
public:
    explicit DlgComSave(const QString &fileName, QWidget *parent = nullptr);

    // The proposed name; after an accepted OK, the name the user entered.
    QString fileName;

    // Picks a path with the save-file dialog; back-slashes become "/".
    void pickFile();

    QLineEdit *nameField() const { return m_field; }
    ItemIconBtn *fileButton() const { return m_fileButton; }

protected:
    std::optional<QString> _doCheck() override;

private:
    QLineEdit *m_field;
    ItemIconBtn *m_fileButton;
};
