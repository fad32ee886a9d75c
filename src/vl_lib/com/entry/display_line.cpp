/*
 * Builds display text: format picks a plain or hex body, puts the head before it and ends the line
 * only when there is a head, so headless text runs on across frames.
 */
#include "vl_lib/com/entry/display_line.h"

#include "vl_lib/eutil.h"

QString DisplayLine::hex(const QByteArray &bytes)
{
    // As EUtil::toHexString writes them, built straight from the bytes.
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    if (bytes.isEmpty())
        return {};
    // Three characters per byte less the last space: bytes 41 42 0a give the 8 characters "41 42
    // 0a"; the empty check keeps the size from being -1.
    QString text(bytes.size() * 3 - 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        if (i > 0)
            *out++ = u' ';
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 0x0f];
    }
    return text;
}

QString DisplayLine::format(const ComOptions &options, const QByteArray &bytes, const QString &tag,
                            bool bad)
{
    // fromLatin1 maps each byte to one character, so the text length equals the byte count.
    const QString body = options.recvHex ? hex(bytes) : QString::fromLatin1(bytes);
    if (body.isEmpty())
        return {};
    const QString start = head(options, tag, bad);
    if (!hasHead(options))
        return start + body;
    return start + body + u'\n';
}

bool DisplayLine::hasHead(const ComOptions &options)
{
    return options.recvTimeFlag || options.showSend;
}

QString DisplayLine::head(const ComOptions &options, const QString &tag, bool bad)
{
    if (!hasHead(options))
        return bad ? QString(QChar(kBadMark)) : QString();
    QString head;
    if (bad)
        head = QString(QChar(kBadMark)) + u' ';
    head += u'[';
    if (options.recvTimeFlag)
        head += EUtil::dateTimeToStringTimeMs();
    if (options.showSend) {
        if (options.recvTimeFlag)
            head += u' ';
        head += tag + u':';
    }
    return head + u']';
}
