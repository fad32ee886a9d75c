#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The platform's file dialogs for choosing one file to open or a path to save to. Each is
// a replaceable function so that tests can answer in place of the user; none means the
// user cancelled.
class NativeFileDialogs {
public:
    NativeFileDialogs() = delete;

    using Picker = std::function<std::optional<QString>(QWidget *parent)>;

    static Picker openFile;
    static Picker saveFile;
};
