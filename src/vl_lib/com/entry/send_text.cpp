#include "vl_lib/com/entry/send_text.h"

#include "vl_lib/eutil.h"

QByteArray SendText::bytes(const ComOptions &options, const QString &text)
{
    QList<int> values = options.sendHex ? EUtil::hexStr2Hex(text) : EUtil::codeUnits(text);
    if (options.sendReturn)
        values.append(10);
    return EUtil::lowBytes(values);
}

SendText::Built SendText::build(const ComOptions &options, const QString &text)
{
    return checked(bytes(options, text), options.sendCheck);
}

SendText::Built SendText::checked(const QByteArray &bytes, const FrameCheck &check)
{
    if (bytes.isEmpty())
        return {};
    FrameCheck::Appended out = check.append(bytes);
    if (!out.error.isEmpty())
        return {QByteArray(), out.error};
    return {out.frame, QString()};
}
