#include "vl_lib/text/charset_decoder.h"

#include <cstring>

namespace {

// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
int utf8Length(uchar lead, uchar *lo, uchar *hi)
{
    *lo = 0x80;
    *hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *lo = 0xA0;
        else if (lead == 0xED)
            *hi = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *lo = 0x90;
        else if (lead == 0xF4)
            *hi = 0x8F;
        return 4;
    }
    return 0;
}

bool inRange(uchar b, uchar lo, uchar hi)
{
    return b >= lo && b <= hi;
}

// Skips bytes below 0x80, eight at a time where it can.
const uchar *skipAscii(const uchar *p, const uchar *end)
{
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// On the heap: an ICU converter reports its errors to the address it was made at, so it
// must not move (Qt 6.4).
std::unique_ptr<QStringDecoder> converterFor(TextEncoding::Kind kind)
{
    const auto stateless = QStringConverter::Flag::Stateless;
    if (kind == TextEncoding::Gb18030)
        return std::make_unique<QStringDecoder>("GB18030", stateless);
    return std::make_unique<QStringDecoder>(
        kind == TextEncoding::Utf8 ? QStringConverter::Utf8 : QStringConverter::Latin1, stateless);
}

} // namespace

CharsetDecoder::CharsetDecoder(TextEncoding::Kind kind) : m_kind(kind), m_qt(converterFor(kind)) {}

CharsetDecoder::Seq CharsetDecoder::measure(const uchar *p, const uchar *end, int *length) const
{
    *length = 1;
    const uchar lead = *p;
    if (lead < 0x80)
        return Seq::Complete;
    if (m_kind == TextEncoding::Utf8) {
        uchar lo, hi;
        const int n = utf8Length(lead, &lo, &hi);
        if (n == 0)
            return Seq::Invalid;
        for (int i = 1; i < n; ++i) {
            if (p + i >= end)
                return Seq::Incomplete;
            if (!inRange(p[i], lo, hi))
                return Seq::Invalid;
            lo = 0x80;
            hi = 0xBF;
        }
        *length = n;
        return Seq::Complete;
    }
    // GB18030: a lead byte 0x81-0xFE, then one byte 0x40-0x7E or 0x80-0xFE, or three more:
    // 0x30-0x39, 0x81-0xFE, 0x30-0x39.
    if (lead == 0x80 || lead == 0xFF)
        return Seq::Invalid;
    if (p + 1 >= end)
        return Seq::Incomplete;
    const uchar second = p[1];
    if (inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE)) {
        *length = 2;
        return Seq::Complete;
    }
    if (!inRange(second, 0x30, 0x39))
        return Seq::Invalid;
    if (p + 2 >= end)
        return Seq::Incomplete;
    if (!inRange(p[2], 0x81, 0xFE))
        return Seq::Invalid;
    if (p + 3 >= end)
        return Seq::Incomplete;
    if (!inRange(p[3], 0x30, 0x39))
        return Seq::Invalid;
    *length = 4;
    return Seq::Complete;
}

void CharsetDecoder::decode(QByteArrayView bytes, QString &out)
{
    if (m_kind == TextEncoding::Bytes) {
        out.append(QLatin1StringView(bytes));
        return;
    }
    qsizetype taken = 0;
    if (!m_pending.isEmpty()) {
        taken = completePending(bytes, out);
        if (!m_pending.isEmpty())
            return;
    }
    const auto *begin = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *end = begin + bytes.size();
    const uchar *run = begin + taken;
    const uchar *p = run;
    while (p < end) {
        p = skipAscii(p, end);
        if (p == end)
            break;
        int length;
        const Seq seq = measure(p, end, &length);
        if (seq == Seq::Complete) {
            p += length;
            continue;
        }
        decodeRun(run, p, out);
        if (seq == Seq::Incomplete) {
            m_pending = QByteArray(reinterpret_cast<const char *>(p), end - p);
            return;
        }
        out.append(QChar(marker(*p)));
        run = ++p;
    }
    decodeRun(run, end, out);
}

qsizetype CharsetDecoder::completePending(QByteArrayView bytes, QString &out)
{
    qsizetype taken = 0;
    while (!m_pending.isEmpty()) {
        // The held bytes and at most three more: enough for any character.
        const qsizetype more = std::min<qsizetype>(bytes.size() - taken, 4 - m_pending.size());
        const QByteArray head = m_pending + bytes.sliced(taken, more).toByteArray();
        const auto *p = reinterpret_cast<const uchar *>(head.constData());
        int length;
        switch (measure(p, p + head.size(), &length)) {
        case Seq::Incomplete:
            // The frame ended before the character did: all of it waits.
            m_pending = head;
            return bytes.size();
        case Seq::Complete:
            decodeRun(p, p + length, out);
            taken += length - m_pending.size();
            m_pending.clear();
            break;
        case Seq::Invalid:
            // The first held byte is invalid; the rest are looked at again from the start.
            out.append(QChar(marker(p[0])));
            m_pending.remove(0, 1);
            break;
        }
    }
    return taken;
}

void CharsetDecoder::decodeRun(const uchar *from, const uchar *to, QString &out)
{
    if (from == to)
        return;
    const qsizetype at = out.size();
    // No character takes more UTF-16 units than bytes.
    out.resize(at + (to - from));
    const QByteArrayView run(from, to - from);
    QChar *written = m_qt->appendToBuffer(out.data() + at, run);
    out.resize(written - out.constData());
    if (!m_qt->hasError())
        return;
    // Something well formed that the converter has no character for (GB18030 codes beyond
    // the ones assigned): this run again, a character at a time.
    freshConverter();
    out.resize(at);
    decodeEach(from, to, out);
}

void CharsetDecoder::decodeEach(const uchar *from, const uchar *to, QString &out)
{
    while (from < to) {
        int length;
        measure(from, to, &length);
        const qsizetype at = out.size();
        out.resize(at + length);
        QChar *written = m_qt->appendToBuffer(out.data() + at, QByteArrayView(from, length));
        out.resize(written - out.constData());
        if (m_qt->hasError()) {
            freshConverter();
            out.resize(at);
            for (int i = 0; i < length; ++i)
                out.append(QChar(marker(from[i])));
        }
        from += length;
    }
}

void CharsetDecoder::freshConverter()
{
    // resetState() leaves the error of an ICU converter set (Qt 6.4): a new one instead.
    m_qt = converterFor(m_kind);
}

void CharsetDecoder::flush(QString &out)
{
    for (char b : std::as_const(m_pending))
        out.append(QChar(marker(quint8(b))));
    m_pending.clear();
}
