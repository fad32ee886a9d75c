/*
 * Runs the client side of telnet negotiation and RFC 2217 framing. start() sends the opening
 * requests and marks those sides WantYes; receive() then walks the server's bytes through m_state,
 * which lasts across calls, so a command split between reads resumes where it stopped. Data goes
 * to out.data and every answer to out.reply. The per-option states in m_us and m_him decide both
 * negotiation and escaping: binaryFromServer governs CR handling on input, and binaryToServer
 * governs CR NUL on output in encodeData and rawLength. Com port notices fill the confirmed
 * settings, error counts and modem state read by the accessors, while the static builders need no
 * state.
 */
#include "vl_lib/com/driver/net/telnet_codec.h"

#include <cstring>
#include <initializer_list>

namespace {

// What the client turns on for itself and what it lets the server turn on.
bool acceptedByUs(quint8 option)
{
    // COM-PORT-OPTION is accepted only for our side, so a server's WILL for it is refused with
    // DONT.
    return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead ||
           option == TelnetCodec::kComPort;
}

bool acceptedFromServer(quint8 option)
{
    return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead;
}

void appendCommand(QByteArray &out, quint8 verb, quint8 option)
{
    out.append(char(TelnetCodec::kIac)).append(char(verb)).append(char(option));
}

quint8 byteAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<quint8>(bytes[i]);
}

// Encoded size of raw[k]: IAC doubled, a lone CR followed by NUL when not binary.
int encodedSize(QByteArrayView raw, qsizetype k, bool binary)
{
    // A CR counts as lone when it is the last byte of raw, so "\r" at the end of one buffer
    // becomes CR NUL even if the next buffer starts with LF; "\r\n" stays two bytes.
    const quint8 c = byteAt(raw, k);
    if (c == TelnetCodec::kIac)
        return 2;
    if (!binary && c == '\r' && (k + 1 == raw.size() || raw[k + 1] != '\n'))
        return 2;
    return 1;
}

} // namespace

TelnetCodec::TelnetCodec()
{
    m_us.fill(Q::No);
    m_him.fill(Q::No);
    m_answers.fill(0);
    // Reserved to the cap, so appends below the cap never reallocate.
    m_sb.reserve(kMaxSubnegotiation);
}

QByteArray TelnetCodec::start()
{
    QByteArray out;
    // Marking each side WantYes before sending means the server's DO or WILL is taken as the reply
    // to our request and not answered again, which keeps the two sides from looping.
    for (const quint8 option : {kBinary, kSuppressGoAhead}) {
        m_us[option] = Q::WantYes;
        appendCommand(out, kWill, option);
        m_him[option] = Q::WantYes;
        appendCommand(out, kDo, option);
    }
    m_us[kComPort] = Q::WantYes;
    appendCommand(out, kWill, kComPort);
    return out;
}

TelnetCodec::Received TelnetCodec::receive(QByteArrayView bytes)
{
    Received out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = byteAt(bytes, i);
        switch (m_state) {
        case State::Data:
            dataRun(bytes, i, out);
            break;
        case State::Cr:
            // Without binary data a CR comes as CR NUL or CR LF; the NUL is no data.
            m_state = State::Data;
            // Only a NUL is consumed; any other byte, such as the LF of CR LF, is left for the
            // next pass to read as data.
            if (b == 0)
                ++i;
            break;
        case State::Iac:
            ++i;
            command(b, out);
            break;
        case State::Verb:
            ++i;
            m_state = State::Data;
            negotiate(m_verb, b, out);
            break;
        case State::Sb:
            ++i;
            // Bytes beyond the cap only set the overflow flag, so an endless subnegotiation cannot
            // grow m_sb.
            if (b == kIac)
                m_state = State::SbIac;
            else if (m_sb.size() < kMaxSubnegotiation)
                m_sb.append(char(b));
            else
                m_sbOverflow = true;
            break;
        case State::SbIac:
            ++i;
            if (b == kSe) {
                m_state = State::Data;
                if (!m_sbOverflow)
                    subnegotiation(out);
            } else if (b == kIac) {
                m_state = State::Sb;
                if (m_sb.size() < kMaxSubnegotiation)
                    m_sb.append(char(b));
                else
                    m_sbOverflow = true;
            } else {
                // A subnegotiation cut short by another command: dropped, the command read.
                command(b, out);
            }
            break;
        }
    }
    return out;
}

void TelnetCodec::dataRun(QByteArrayView bytes, qsizetype &i, Received &out)
{
    // Runs of plain data are copied whole: a flood costs a memchr, not a step per byte.
    const char *p = bytes.data() + i;
    const qsizetype left = bytes.size() - i;
    // memchr compares as unsigned char, so the int 255 finds the byte 0xFF.
    const auto *iac = static_cast<const char *>(std::memchr(p, kIac, size_t(left)));
    qsizetype run = iac ? iac - p : left;
    // Without binary data a CR ends the run, so the state Cr can drop a following NUL: "ab\r\0cd"
    // yields "ab\r", then the NUL is skipped, then "cd".
    if (!binaryFromServer()) {
        if (const auto *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(run)))) {
            run = cr - p + 1;
            out.data.append(p, run);
            i += run;
            m_state = State::Cr;
            return;
        }
    }
    out.data.append(p, run);
    i += run;
    if (iac) {
        // The IAC itself is consumed here, so the next byte is read as the command.
        ++i;
        m_state = State::Iac;
    }
}

void TelnetCodec::command(quint8 byte, Received &out)
{
    switch (byte) {
    case kIac:
        out.data.append(char(kIac));
        m_state = State::Data;
        break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
        m_verb = byte;
        m_state = State::Verb;
        break;
    case kSb:
        // A new SB discards whatever an earlier, unfinished subnegotiation left.
        m_sb.clear();
        m_sbOverflow = false;
        m_state = State::Sb;
        break;
    default:
        // NOP, GA, data mark, a stray SE and the like: nothing for a serial link.
        m_state = State::Data;
        break;
    }
}

void TelnetCodec::negotiate(quint8 verb, quint8 option, Received &out)
{
    // Once an option has had kMaxOptionAnswers replies, every later verb for it is ignored and its
    // state stays as it is, even a pending request of ours.
    if (m_answers[option] >= kMaxOptionAnswers)
        return;
    // DO and DONT speak of our side, WILL and WONT of the server's.
    const bool aboutUs = verb == kDo || verb == kDont;
    const bool on = verb == kDo || verb == kWill;
    Q &side = aboutUs ? m_us[option] : m_him[option];
    const bool accept = aboutUs ? acceptedByUs(option) : acceptedFromServer(option);
    switch (side) {
    case Q::No:
        // A WONT or DONT for an option already off needs no answer.
        if (on && accept) {
            side = Q::Yes;
            answer(aboutUs ? kWill : kDo, option, out);
        } else if (on) {
            answer(aboutUs ? kWont : kDont, option, out);
        }
        break;
    case Q::Yes:
        // A repeated enable of an option already on is not answered; a disable is agreed to and
        // acknowledged.
        if (!on) {
            side = Q::No;
            answer(aboutUs ? kWont : kDont, option, out);
        }
        break;
    case Q::WantNo:
        side = Q::No;
        break;
    case Q::WantYes:
        // The answer to our own request: nothing more to say.
        side = on ? Q::Yes : Q::No;
        break;
    }
    // Every DO or DONT for COM-PORT-OPTION refreshes the state, so a DONT after agreement turns
    // Agreed into Refused.
    if (aboutUs && option == kComPort)
        updateComPort();
}

void TelnetCodec::answer(quint8 verb, quint8 option, Received &out)
{
    appendCommand(out.reply, verb, option);
    // The count is per option, with answers about both sides together.
    ++m_answers[option];
}

void TelnetCodec::updateComPort()
{
    switch (m_us[kComPort]) {
    case Q::Yes:
        m_comPort = ComPortState::Agreed;
        break;
    case Q::No:
        m_comPort = ComPortState::Refused;
        break;
    case Q::WantNo:
    case Q::WantYes:
        // Still Pending while our WILL awaits its answer.
        break;
    }
}

void TelnetCodec::subnegotiation(Received &out)
{
    // The first byte names the option, the second the command; the rest is the value.
    if (m_sb.size() < 2 || static_cast<quint8>(m_sb[0]) != kComPort)
        return;
    comPortNotice(static_cast<quint8>(m_sb[1]), QByteArrayView(m_sb).sliced(2), out);
}

void TelnetCodec::comPortNotice(quint8 command, QByteArrayView value, Received &out)
{
    // A notice with a value of the wrong length is ignored, keeping the previous value.
    const bool oneByte = value.size() == 1;
    const quint8 first = value.isEmpty() ? 0 : byteAt(value, 0);
    switch (command) {
    case kServerOffset + Signature:
        // An empty signature asks for ours; it is given once.
        if (value.isEmpty() && !m_signatureSent) {
            m_signatureSent = true;
            out.reply += comCommand(Signature, "Varnaline");
        }
        break;
    case kServerOffset + SetBaudrate:
        // Big-endian: the bytes 00 00 25 80 give 9600.
        if (value.size() == 4)
            m_confirmed.baudrate = quint32(first) << 24 | quint32(byteAt(value, 1)) << 16 |
                                   quint32(byteAt(value, 2)) << 8 | byteAt(value, 3);
        break;
    case kServerOffset + SetDatasize:
        if (oneByte)
            m_confirmed.datasize = first;
        break;
    case kServerOffset + SetParity:
        if (oneByte)
            m_confirmed.parity = first;
        break;
    case kServerOffset + SetStopsize:
        if (oneByte)
            m_confirmed.stopsize = first;
        break;
    case kServerOffset + NotifyLinestate:
        if (oneByte) {
            // Bits 1 to 4 are overrun, parity, framing and break; each notice adds at most one to
            // a counter, so 0x0A adds one overrun and one framing error.
            m_lineErrors.overrun += (first >> 1) & 1;
            m_lineErrors.parity += (first >> 2) & 1;
            m_lineErrors.frame += (first >> 3) & 1;
            m_lineErrors.brk += (first >> 4) & 1;
        }
        break;
    case kServerOffset + NotifyModemstate:
        if (oneByte)
            m_modemState = first;
        break;
    default:
        break;
    }
}

QByteArray TelnetCodec::encodeData(const QByteArray &bytes) const
{
    const bool binary = binaryToServer();
    const char *p = bytes.constData();
    const auto n = size_t(bytes.size());
    // With nothing to escape the input is returned unchanged, so no new array is built.
    if (!std::memchr(p, kIac, n) && (binary || !std::memchr(p, '\r', n)))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8 + 8);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        out.append(p[k]);
        if (encodedSize(bytes, k, binary) == 2)
            out.append(static_cast<quint8>(p[k]) == kIac ? p[k] : '\0');
    }
    return out;
}

qsizetype TelnetCodec::rawLength(QByteArrayView raw, qsizetype encoded) const
{
    const bool binary = binaryToServer();
    qsizetype used = 0;
    // Returns the index of the first raw byte not wholly covered: for raw "a", 0xFF, "b" and
    // encoded 2, the running total goes 1 then 3, giving 1, so half of an IAC pair counts for
    // nothing.
    for (qsizetype k = 0; k < raw.size(); ++k) {
        used += encodedSize(raw, k, binary);
        if (used > encoded)
            return k;
    }
    return raw.size();
}

QByteArray TelnetCodec::comCommand(quint8 command, QByteArrayView value)
{
    QByteArray out;
    // Six framing bytes plus every value byte doubled, the largest the result can be.
    out.reserve(6 + 2 * value.size());
    out.append(char(kIac)).append(char(kSb)).append(char(kComPort)).append(char(command));
    for (const char c : value) {
        out.append(c);
        if (static_cast<quint8>(c) == kIac)
            out.append(c);
    }
    out.append(char(kIac)).append(char(kSe));
    return out;
}

QByteArray TelnetCodec::control(quint8 value)
{
    return comCommand(SetControl, QByteArray(1, char(value)));
}

QByteArray TelnetCodec::lineCommands(const LineSettings &line)
{
    QByteArray out;
    // A baud rate of zero or less sends nothing, leaving the server's rate; 115200 goes out as 00
    // 01 C2 00.
    if (line.baudrate > 0) {
        const auto baud = quint32(line.baudrate);
        const char value[4] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
        out += comCommand(SetBaudrate, QByteArrayView(value, 4));
    }
    if (line.databits >= 5 && line.databits <= 8)
        out += comCommand(SetDatasize, QByteArray(1, char(line.databits)));
    static const char *const parities[] = {"None", "Odd", "Even", "Mark", "Space"};
    // The value sent is the list index plus one, so "None" is 1 and "Space" 5; the match is exact
    // and case-sensitive.
    for (quint8 k = 0; k < 5; ++k) {
        if (line.parity == QLatin1String(parities[k]))
            out += comCommand(SetParity, QByteArray(1, char(k + 1)));
    }
    // Any stop-bit count other than 2 is sent as 1.
    out += comCommand(SetStopsize, QByteArray(1, char(line.stopbits == 2 ? 2 : 1)));
    // Outbound (or both) first, then inbound.
    switch (line.flow) {
    case FlowControl::None:
        out += control(1) + control(14);
        break;
    case FlowControl::XonXoff:
        out += control(2) + control(15);
        break;
    case FlowControl::RtsCts:
        out += control(3) + control(16);
        break;
    case FlowControl::DtrDsr:
        out += control(19) + control(18);
        break;
    }
    // The level of the line that the flow mode drives is left out: DTR under DTR/DSR, RTS under
    // RTS/CTS.
    if (line.flow != FlowControl::DtrDsr)
        out += control(line.dtr ? kDtrOn : kDtrOff);
    if (line.flow != FlowControl::RtsCts)
        out += control(line.rts ? kRtsOn : kRtsOff);
    return out;
}

QByteArray TelnetCodec::openingCommands(const LineSettings &line)
{
    // Line errors (overrun, parity, framing) and breaks; every modem line and its changes.
    return comCommand(SetLinestateMask, QByteArray(1, char(0x1e))) +
           comCommand(SetModemstateMask, QByteArray(1, char(0xff))) + lineCommands(line);
}

bool TelnetCodec::binaryToServer() const
{
    // Only Yes counts, so while our request is pending CR is still sent as CR NUL.
    return m_us[kBinary] == Q::Yes;
}

bool TelnetCodec::binaryFromServer() const
{
    return m_him[kBinary] == Q::Yes;
}

std::optional<ComDriver::ModemInputs> TelnetCodec::modemInputs() const
{
    if (!m_modemState)
        return std::nullopt;
    const quint8 s = *m_modemState;
    // Bits 4 to 7 hold the line levels; the lower bits, which mark changes, are not reported.
    return ComDriver::ModemInputs{.cts = (s & 0x10) != 0,
                                  .dsr = (s & 0x20) != 0,
                                  .dcd = (s & 0x80) != 0,
                                  .ri = (s & 0x40) != 0};
}
