#include "vl_lib/com/entry/send_text.h"

#include "vl_lib/eutil.h"
#include "vl_lib/text/text_encoder.h"

SendText::Built SendText::build(const ComOptions &options, const QString &text)
{
    return build(options, text, options.sendHex, options.sendReturn);
}

SendText::Built SendText::build(const ComOptions &options, const QString &text, bool hex,
                                bool lineEnd)
{
    Built built;
    if (hex) {
        built.bytes = EUtil::lowBytes(EUtil::hexStr2Hex(text));
    } else {
        TextEncoder::Result encoded = TextEncoder::encode(text, options.encoding);
        if (encoded.refused()) {
            built.note = encoded.note;
            return built;
        }
        built.bytes = std::move(encoded.bytes);
    }
    if (lineEnd)
        built.bytes.append(LineEnding::bytes(options.eol));
    return built;
}

QByteArray SendText::bytes(const ComOptions &options, const QString &text)
{
    return build(options, text).bytes;
}
