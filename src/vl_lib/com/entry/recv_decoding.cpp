/*
 * Received and echoed bytes become display pieces through a TerminalDecoder, kept only while the
 * entry's options want decoding. follow() must be called with the entry's options before decode()
 * or flush() return anything: it starts, retunes or drops the decoder and returns what the old
 * decoder held back. once() is separate from that state: it decodes sent bytes with a throwaway
 * decoder and folds its flushed tail into the result.
 */
#include "vl_lib/com/entry/recv_decoding.h"

bool RecvDecoding::wanted(const ComOptions &options)
{
    // Example: encoding Bytes with ANSI and control symbols off gives false, so no decoder runs;
    // the hex view gives false under any encoding.
    return !options.recvHex &&
           (options.encoding != TextEncoding::Bytes || options.ansi || options.ctrlVisible);
}

TerminalDecoder::Options RecvDecoding::decoderOptions(const ComOptions &options)
{
    TerminalDecoder::Options decoder;
    decoder.encoding = options.encoding;
    decoder.ansi = options.ansi;
    decoder.ansiStrip = options.ansiStrip;
    decoder.ctrlVisible = options.ctrlVisible;
    return decoder;
}

DisplayPiece RecvDecoding::once(const ComOptions &options, QByteArrayView bytes)
{
    TerminalDecoder decoder(decoderOptions(options));
    DisplayPiece piece = decoder.decode(bytes);
    const DisplayPiece tail = decoder.flush();
    // The held-back end joins the piece (it takes nothing back beyond what the piece has).
    const qsizetype back = std::min(tail.retract, piece.text.size());
    piece.text.chop(back);
    const qsizetype end = piece.text.size();
    while (!piece.spans.isEmpty() && piece.spans.last().start >= end)
        piece.spans.removeLast();
    if (!piece.spans.isEmpty() && piece.spans.last().end > end)
        piece.spans.last().end = end;
    for (const StyleSpan &span : tail.spans)
        piece.spans.append(StyleSpan{span.start + end, span.end + end, span.style});
    piece.text += tail.text;
    piece.fileText += tail.fileText;
    // The take-back is already applied, so none is passed on.
    piece.retract = 0;
    return piece;
}

DisplayPiece RecvDecoding::follow(const ComOptions &options)
{
    if (!wanted(options)) {
        // The held-back text comes out before the decoder goes, so it is not lost.
        DisplayPiece held = flush();
        m_decoder.reset();
        return held;
    }
    const TerminalDecoder::Options next = decoderOptions(options);
    if (!m_decoder) {
        m_decoder.emplace(next);
        // A fresh decoder holds nothing yet.
        return {};
    }
    if (m_decoder->options() == next)
        return {};
    return m_decoder->setOptions(next);
}

DisplayPiece RecvDecoding::decode(QByteArrayView frame)
{
    return m_decoder ? m_decoder->decode(frame) : DisplayPiece{};
}

DisplayPiece RecvDecoding::flush()
{
    return m_decoder ? m_decoder->flush() : DisplayPiece{};
}
