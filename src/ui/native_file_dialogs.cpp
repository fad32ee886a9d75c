#include "ui/native_file_dialogs.h"

#include <QFileDialog>

namespace {

std::optional<QString> picked(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

NativeFileDialogs::Picker NativeFileDialogs::openFile = [](QWidget *parent) {
    return picked(QFileDialog::getOpenFileName(parent));
};

NativeFileDialogs::Picker NativeFileDialogs::saveFile = [](QWidget *parent) {
    return picked(QFileDialog::getSaveFileName(parent));
};
