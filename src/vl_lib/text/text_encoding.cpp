#include "vl_lib/text/text_encoding.h"

#include <QCoreApplication>

QString TextEncoding::key(Kind kind)
{
    switch (kind) {
    case Utf8:
        return QStringLiteral("utf-8");
    case Gb18030:
        return QStringLiteral("gb18030");
    case Bytes:
        break;
    }
    return QStringLiteral("bytes");
}

std::optional<TextEncoding::Kind> TextEncoding::fromKey(QStringView key)
{
    for (Kind kind : all()) {
        if (key.compare(TextEncoding::key(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

QString TextEncoding::label(Kind kind)
{
    switch (kind) {
    case Utf8:
        return QStringLiteral("UTF-8");
    case Gb18030:
        return QStringLiteral("GB18030");
    case Bytes:
        break;
    }
    return QCoreApplication::translate("TextEncoding", "字节");
}
