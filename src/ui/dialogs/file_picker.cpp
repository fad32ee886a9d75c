/*
 * Sends open-file and save-file requests through one replaceable opener function, which by default
 * shows a native QFileDialog. setOpener swaps the opener held in a function-local static, and
 * passing an empty opener restores the native one.
 */
#include "ui/dialogs/file_picker.h"

#include "vl_lib/error_capture.h"

#include <QFileDialog>

void FilePicker::openFile(QWidget *parent, Chosen chosen)
{
    opener()(parent, Mode::open, std::move(chosen));
}

void FilePicker::saveFile(QWidget *parent, Chosen chosen)
{
    opener()(parent, Mode::save, std::move(chosen));
}

void FilePicker::setOpener(Opener opener)
{
    FilePicker::opener() = opener ? std::move(opener) : Opener(&FilePicker::nativeDialog);
}

FilePicker::Opener &FilePicker::opener()
{
    static Opener current(&FilePicker::nativeDialog);
    return current;
}

void FilePicker::nativeDialog(QWidget *parent, Mode mode, Chosen chosen)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    // The dialog is shown non-modally with open() and deleted on close, so the call returns at
    // once and the path arrives only through the callback.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (mode == Mode::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // The field that asked may be gone by the time the user chooses.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent ? parent : dialog,
                     ErrorCapture::guarded([chosen = std::move(chosen)](const QString &path) {
                         // A cancelled or empty selection and an empty callback are both ignored.
                         if (chosen && !path.isEmpty())
                             chosen(path);
                     }));
    dialog->open();
}
