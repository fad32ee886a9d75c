#include "vl_lib/com/entry/send_text.h"

#include "vl_lib/eutil.h"

QByteArray SendText::bytes(const ComOptions &options, const QString &text)
{
    QList<int> values = options.sendHex ? EUtil::hexStr2Hex(text) : EUtil::codeUnits(text);
    if (options.sendReturn)
        values.append(10);
    return EUtil::lowBytes(values);
}
