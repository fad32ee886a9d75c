#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What "发送新行" appends to a text send: LF (the default), CR or CR LF.
class LineEnding {
public:
    enum Kind { Lf, Cr, CrLf };

    LineEnding() = delete;

    static QList<Kind> all() { return {Lf, Cr, CrLf}; }
    // The stored name: "lf", "cr", "crlf".
    static QString key(Kind kind);
    // The kind a stored name stands for (case-insensitive); none for any other text.
    static std::optional<Kind> fromKey(QStringView key);
    // What the user sees: "LF", "CR", "CR LF".
    static QString label(Kind kind);
    static QByteArray bytes(Kind kind);
};
