#include "vl_lib/text/text_encoder.h"

#include <QCoreApplication>
#include <QStringEncoder>

namespace {

// The first lone surrogate, which no encoding carries, or -1.
qsizetype loneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return i;
    }
    return -1;
}

TextEncoder::Result refuse(QStringView text, qsizetype at, TextEncoding::Kind kind)
{
    TextEncoder::Result result;
    result.refusedAt = at;
    result.note = TextEncoder::refusalNote(text, at, kind);
    return result;
}

} // namespace

TextEncoder::Result TextEncoder::encode(QStringView text, TextEncoding::Kind kind)
{
    if (kind == TextEncoding::Bytes) {
        Result result;
        result.bytes.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c > 0xFF)
                return refuse(text, i, kind);
            result.bytes[i] = char(c);
        }
        return result;
    }
    if (const qsizetype at = loneSurrogate(text); at >= 0)
        return refuse(text, at, kind);
    QStringEncoder encoder = kind == TextEncoding::Gb18030 ? QStringEncoder("GB18030")
                                                           : QStringEncoder(QStringConverter::Utf8);
    Result result;
    result.bytes = encoder.encode(text);
    if (encoder.hasError())
        return refuse(text, 0, kind);
    return result;
}

QString TextEncoder::refusalNote(QStringView text, qsizetype at, TextEncoding::Kind kind)
{
    char32_t code = text[at].unicode();
    QStringView shown = text.sliced(at, 1);
    if (QChar::isHighSurrogate(code) && at + 1 < text.size() &&
        QChar::isLowSurrogate(text[at + 1].unicode())) {
        code = QChar::surrogateToUcs4(text[at].unicode(), text[at + 1].unicode());
        shown = text.sliced(at, 2);
    }
    const QString name = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    if (QChar::isSurrogate(code))
        return QCoreApplication::translate(
                   "TextEncoder", "未发送: 第 %1 个字符 (%2) 是半个 UTF-16 代理对, 不是完整的字符")
            .arg(at + 1)
            .arg(name);
    return QCoreApplication::translate("TextEncoder",
                                       "未发送: “%1” (%2, 第 %3 个字符) 无法以“%4”编码发送; "
                                       "请在串口设置或工具栏的“文本编码”中选择 UTF-8 或 GB18030")
        .arg(shown.toString(), name)
        .arg(at + 1)
        .arg(TextEncoding::label(kind));
}
