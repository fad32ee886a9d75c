#include "vl_lib/check/frame_check.h"

#include "vl_lib/check/checksum_catalogue.h"

#include <QCoreApplication>

namespace {

// The value of a check's bytes read in the given order.
quint32 readValue(QByteArrayView bytes, bool bigEndian)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint32 byte = static_cast<uchar>(bytes[bigEndian ? i : bytes.size() - 1 - i]);
        value = (value << 8) | byte;
    }
    return value;
}

} // namespace

const Checksum *FrameCheck::checksum() const
{
    return isSet() ? ChecksumCatalogue::find(algorithm) : nullptr;
}

QByteArray FrameCheck::valueBytes(quint32 value, int bytes, bool bigEndian)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out[i] = static_cast<char>((value >> shift) & 0xff);
    }
    return out;
}

FrameCheck::Appended FrameCheck::append(QByteArray frame) const
{
    if (!isSet())
        return {std::move(frame), {}};
    const Checksum *algo = checksum();
    if (!algo) {
        return {{},
                QCoreApplication::translate("FrameCheck", "未知的校验算法 \"%1\"").arg(algorithm)};
    }
    if (from < 0 || skipEnd < 0 || qint64(from) + skipEnd >= frame.size()) {
        return {{},
                QCoreApplication::translate(
                    "FrameCheck",
                    "校验范围 (从字节 %1 起, 末尾除去 %2 字节) 不含这 %3 字节中的任何字节")
                    .arg(from)
                    .arg(skipEnd)
                    .arg(frame.size())};
    }
    const quint32 value =
        algo->of(QByteArrayView(frame).sliced(from, frame.size() - from - skipEnd));
    frame.append(valueBytes(value, algo->bytes(), bigEndian));
    return {std::move(frame), {}};
}

FrameCheck::Verdict FrameCheck::verify(QByteArrayView frame) const
{
    const Checksum *algo = checksum();
    if (!algo)
        return Verdict::Unknown;
    const qsizetype width = algo->bytes();
    if (from < 0 || skipEnd < 0 || frame.size() <= width + from + skipEnd)
        return Verdict::TooShort;
    const QByteArrayView body = frame.first(frame.size() - width);
    const quint32 value = algo->of(body.sliced(from, body.size() - from - skipEnd));
    return value == readValue(frame.sliced(body.size()), bigEndian) ? Verdict::Match
                                                                    : Verdict::Mismatch;
}

QList<FrameCheck> FrameCheck::matchesOf(QByteArrayView frame)
{
    QList<FrameCheck> matches;
    for (const Checksum &algo : ChecksumCatalogue::all()) {
        const qsizetype width = algo.bytes();
        if (frame.size() < width + 2)
            continue;
        const QByteArrayView body = frame.first(frame.size() - width);
        const QByteArrayView trailer = frame.sliced(body.size());
        const quint32 value = algo.of(body);
        if (value == readValue(trailer, false))
            matches.append(FrameCheck{algo.name, false});
        if (width > 1 && value == readValue(trailer, true))
            matches.append(FrameCheck{algo.name, true});
    }
    return matches;
}
