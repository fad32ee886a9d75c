#pragma once

#include <QLatin1String>
#include <QString>

// A dialog button: the key the dialog yields when it is pressed, and its label.
struct WHBtn {
    QString key;
    QString label;

    // The keys of the program's dialog buttons, for building buttons and reading results.
    static constexpr QLatin1String kOk{"ok"};
    static constexpr QLatin1String kCancel{"cancel"};
    static constexpr QLatin1String kClose{"close"};
    static constexpr QLatin1String kDelete{"delete"};

    static WHBtn ok();     // "ok", "确定"
    static WHBtn cancel(); // "cancel", "取消"
    static WHBtn close();  // "close", "关闭"
    static WHBtn del();    // "delete", "删除"

    bool operator==(const WHBtn &other) const = default;
};
