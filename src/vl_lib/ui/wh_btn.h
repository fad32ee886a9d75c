#pragma once

#include <QString>

// A dialog button: the key the dialog yields when it is pressed, and its label.
struct WHBtn {
    QString key;
    QString label;

    static WHBtn ok();     // "ok", "确定"
    static WHBtn cancel(); // "cancel", "取消"
    static WHBtn close();  // "close", "关闭"

    bool operator==(const WHBtn &other) const = default;
};
