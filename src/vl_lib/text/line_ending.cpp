#include "vl_lib/text/line_ending.h"

QString LineEnding::key(Kind kind)
{
    switch (kind) {
    case Cr:
        return QStringLiteral("cr");
    case CrLf:
        return QStringLiteral("crlf");
    case Lf:
        break;
    }
    return QStringLiteral("lf");
}

std::optional<LineEnding::Kind> LineEnding::fromKey(QStringView key)
{
    for (Kind kind : all()) {
        if (key.compare(LineEnding::key(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

QString LineEnding::label(Kind kind)
{
    switch (kind) {
    case Cr:
        return QStringLiteral("CR");
    case CrLf:
        return QStringLiteral("CR LF");
    case Lf:
        break;
    }
    return QStringLiteral("LF");
}

QByteArray LineEnding::bytes(Kind kind)
{
    switch (kind) {
    case Cr:
        return QByteArrayLiteral("\r");
    case CrLf:
        return QByteArrayLiteral("\r\n");
    case Lf:
        break;
    }
    return QByteArrayLiteral("\n");
}
