#include "vl_lib/com/entry/send_text.h"

#include "vl_lib/eutil.h"
#include "vl_lib/text/text_encoder.h"

namespace {

// Hex text read as bytes, or text in the entry's encoding; then the line ending.
SendText::Built plain(const ComOptions &options, const QString &text, bool hex, bool lineEnd)
{
    SendText::Built built;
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

} // namespace

SendText::Built SendText::build(const ComOptions &options, const QString &text)
{
    return build(options, text, options.sendHex, options.sendReturn, options.sendCheck);
}

SendText::Built SendText::build(const ComOptions &options, const QString &text, bool hex,
                                bool lineEnd, const FrameCheck &check)
{
    Built built = plain(options, text, hex, lineEnd);
    if (built.refused() || built.bytes.isEmpty())
        return built;
    FrameCheck::Appended out = check.append(std::move(built.bytes));
    if (!out.error.isEmpty())
        return {QByteArray(), QString(), out.error};
    return {out.frame, QString(), QString()};
}
