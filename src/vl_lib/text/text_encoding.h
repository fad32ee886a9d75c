#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The text encodings a port entry can choose for what it receives and sends: "字节" (every
// byte one character U+0000 to U+00FF, the default), UTF-8 and GB18030 (which covers GBK and
// GB2312).
class TextEncoding {
public:
    enum Kind { Bytes, Utf8, Gb18030 };

    TextEncoding() = delete;

    static QList<Kind> all() { return {Bytes, Utf8, Gb18030}; }
    // The stored name: "bytes", "utf-8", "gb18030".
    static QString key(Kind kind);
    // The kind a stored name stands for (case-insensitive); none for any other text.
    static std::optional<Kind> fromKey(QStringView key);
    // What the user sees: "字节", "UTF-8", "GB18030".
    static QString label(Kind kind);
};
