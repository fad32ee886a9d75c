#pragma once

#include <QString>

#include <functional>

class QWidget;

// The native file dialogs, opened without a nested event loop: the chosen path arrives
// through the callback, a cancelled dialog calls nothing. Tests replace the opener so
// that no real dialog appears.
class FilePicker {
public:
    FilePicker() = delete;

    enum class Mode { open, save };
    using Chosen = std::function<void(const QString &path)>;
    using Opener = std::function<void(QWidget *parent, Mode mode, Chosen chosen)>;

    // A file to read (any type, no title).
    static void openFile(QWidget *parent, Chosen chosen);
    // A file to write (any type, no title, no proposed name).
    static void saveFile(QWidget *parent, Chosen chosen);

    // Replaces how the dialogs are opened; an empty opener restores the native dialogs.
    static void setOpener(Opener opener);

private:
    static void nativeDialog(QWidget *parent, Mode mode, Chosen chosen);
    static Opener &opener();
};
