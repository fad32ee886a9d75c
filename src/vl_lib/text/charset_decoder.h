#pragma once

#include "vl_lib/text/text_encoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <memory>

// Received bytes to text in one encoding, frame after frame: the bytes of a character that a
// frame ends in the middle of are kept until the next frame completes it, so the character
// comes out once, whole.
//
// A byte that does not begin a valid character of the encoding comes out as a marker, the
// lone low surrogate U+DC00 + byte (valid text never holds one alone), and decoding goes on
// with the byte after it, so nothing after an invalid byte is lost; a well-formed code that
// the encoding assigns no character comes out as markers of all its bytes. Qt's
// converters (ICU's for GB18030) map the characters; this class only finds where each one
// begins and ends, and which bytes they cannot map.
//
// "字节" (Bytes) maps byte b to U+00b and never holds anything back. Owned by one thread at a
// time.
class CharsetDecoder {
public:
    explicit CharsetDecoder(TextEncoding::Kind kind = TextEncoding::Bytes);

    TextEncoding::Kind kind() const { return m_kind; }

    // Appends the text of bytes to out.
    void decode(QByteArrayView bytes, QString &out);
    // Appends what is held back (the start of a character no frame has completed) as
    // markers, and forgets it.
    void flush(QString &out);
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Forgets what is held back.
    void reset() { m_pending.clear(); }

    // A marker stands for the invalid byte markerByte(c); a low surrogate right after a high
    // one is half of a valid character instead, which the caller tells apart.
    static bool isMarker(char16_t c) { return c >= 0xDC00 && c <= 0xDCFF; }
    static quint8 markerByte(char16_t c) { return quint8(c - 0xDC00); }
    static char16_t marker(quint8 byte) { return char16_t(0xDC00 + byte); }

private:
    enum class Seq { Complete, Invalid, Incomplete };

    // The character that starts at p: complete (its length in *length), invalid (its first
    // byte is not valid there) or cut by end.
    Seq measure(const uchar *p, const uchar *end, int *length) const;
    // Decodes a run of complete characters; a character the converter cannot map comes out
    // as markers of its bytes.
    void decodeRun(const uchar *from, const uchar *to, QString &out);
    void decodeEach(const uchar *from, const uchar *to, QString &out);
    void freshConverter();
    // Completes the held-back character with the first bytes of a frame; returns how many
    // of them it took.
    qsizetype completePending(QByteArrayView bytes, QString &out);

    TextEncoding::Kind m_kind;
    std::unique_ptr<QStringDecoder> m_qt;
    // At most 3 bytes: the start of a character the last frame ended in.
    QByteArray m_pending;
};
