// The telnet and RFC 2217 client side on anything a server may send, in pieces of any size:
// it never crashes, gives back no more data than came in, answers a bounded amount whatever
// the input, and its escaping of outgoing data reads back as the same data.
#include "vl_lib/com/driver/net/telnet_codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Every option answered at most kMaxOptionAnswers times, three bytes each, plus one signature.
constexpr qsizetype kMaxReply = 256 * TelnetCodec::kMaxOptionAnswers * 3 + 32;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size and whether the client opened the negotiation.
    const int piece = 1 + data[0] % 17;
    const bool started = data[0] & 0x80;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    TelnetCodec codec;
    if (started)
        codec.start();
    qsizetype dataOut = 0;
    qsizetype replyOut = 0;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        const TelnetCodec::Received r = codec.receive(input.mid(at, piece));
        dataOut += r.data.size();
        replyOut += r.reply.size();
    }
    if (dataOut > input.size() || replyOut > kMaxReply)
        std::abort();
    (void)codec.modemInputs();

    // Outgoing data, escaped by this codec, reads back unchanged by a peer that agrees on
    // binary data the same way; its length maps back to the whole input.
    const QByteArray wire = codec.encodeData(input);
    if (codec.rawLength(input, wire.size()) != input.size())
        std::abort();
    TelnetCodec peer;
    if (codec.binaryToServer()) {
        peer.start();
        peer.receive(QByteArray::fromHex("fffb00fffd00"));
    }
    if (peer.receive(wire).data != input)
        std::abort();
    return 0;
}
