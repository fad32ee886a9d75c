#pragma once

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/driver/line_settings.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

// The client side of telnet (option negotiation kept free of loops as RFC 1143 does it) with
// the com port control option of RFC 2217, without any socket: the bytes from the server go
// in through receive(), which gives back the data they carry and the answers owed to the
// server; data and commands for the server come out of the encoders.
//
// The client asks for BINARY both ways, SUPPRESS-GO-AHEAD both ways and offers
// COM-PORT-OPTION; every other option is refused. A hostile server cannot make it grow or
// loop: a subnegotiation longer than kMaxSubnegotiation is dropped whole, each option is
// answered at most kMaxOptionAnswers times (a server that keeps flipping it is then
// ignored), and nothing kept grows with the input.
class TelnetCodec {
public:
    static constexpr quint8 kIac = 255;
    static constexpr quint8 kDont = 254;
    static constexpr quint8 kDo = 253;
    static constexpr quint8 kWont = 252;
    static constexpr quint8 kWill = 251;
    static constexpr quint8 kSb = 250;
    static constexpr quint8 kSe = 240;
    static constexpr quint8 kBinary = 0;
    static constexpr quint8 kSuppressGoAhead = 3;
    static constexpr quint8 kComPort = 44;

    // Com port commands from the client; the server's answers and notifications carry the
    // same number plus kServerOffset.
    enum ComCommand : quint8 {
        Signature = 0,
        SetBaudrate = 1,
        SetDatasize = 2,
        SetParity = 3,
        SetStopsize = 4,
        SetControl = 5,
        NotifyLinestate = 6,
        NotifyModemstate = 7,
        SetLinestateMask = 10,
        SetModemstateMask = 11,
    };
    static constexpr quint8 kServerOffset = 100;
    // SET-CONTROL values.
    static constexpr quint8 kBreakOn = 5;
    static constexpr quint8 kBreakOff = 6;
    static constexpr quint8 kDtrOn = 8;
    static constexpr quint8 kDtrOff = 9;
    static constexpr quint8 kRtsOn = 11;
    static constexpr quint8 kRtsOff = 12;

    static constexpr qsizetype kMaxSubnegotiation = 64;
    static constexpr int kMaxOptionAnswers = 8;

    struct Received {
        // The data bytes the server sent, unescaped.
        QByteArray data;
        // What the protocol owes the server, to be sent as it is.
        QByteArray reply;
    };

    enum class ComPortState { Pending, Agreed, Refused };

    // The last settings the server reported as in effect.
    struct Confirmed {
        std::optional<quint32> baudrate;
        std::optional<quint8> datasize;
        std::optional<quint8> parity;
        std::optional<quint8> stopsize;
    };

    TelnetCodec();

    // The opening requests: WILL and DO BINARY, WILL and DO SUPPRESS-GO-AHEAD, WILL
    // COM-PORT-OPTION.
    QByteArray start();
    // Takes bytes from the server in any split.
    Received receive(QByteArrayView bytes);

    // Data for the server: IAC doubled and, while the server has not agreed to binary data
    // from the client, a CR that is not followed by LF sent as CR NUL.
    QByteArray encodeData(const QByteArray &bytes) const;
    // How many bytes of raw the first `encoded` bytes of encodeData(raw) stand for.
    qsizetype rawLength(QByteArrayView raw, qsizetype encoded) const;

    // The commands that put the line settings into effect: baud rate, data bits, parity
    // (None, Odd, Even, Mark, Space; another text leaves it alone), stop bits, flow control
    // both ways, and the DTR and RTS levels of the lines that flow control does not drive.
    static QByteArray lineCommands(const LineSettings &line);
    // The notification masks (line errors and break; every modem line) and the line
    // commands: what the client sends once the server agreed to the option.
    static QByteArray openingCommands(const LineSettings &line);
    // IAC SB COM-PORT-OPTION command value IAC SE, with IAC in the value doubled.
    static QByteArray comCommand(quint8 command, QByteArrayView value);
    static QByteArray control(quint8 value);

    ComPortState comPort() const { return m_comPort; }
    bool binaryToServer() const;
    bool binaryFromServer() const;
    // The modem inputs the server last notified; nothing before the first notification.
    std::optional<ComDriver::ModemInputs> modemInputs() const;
    // The line errors and breaks the server notified, counted.
    const ComDriver::LineErrorCounts &lineErrors() const { return m_lineErrors; }
    const Confirmed &confirmed() const { return m_confirmed; }

private:
    // Each side of an option (RFC 1143): off, on, or a request of ours under way.
    enum class Q : quint8 { No, Yes, WantNo, WantYes };
    enum class State : quint8 { Data, Cr, Iac, Verb, Sb, SbIac };

    void dataRun(QByteArrayView bytes, qsizetype &i, Received &out);
    void command(quint8 byte, Received &out);
    void negotiate(quint8 verb, quint8 option, Received &out);
    void answer(quint8 verb, quint8 option, Received &out);
    void subnegotiation(Received &out);
    void comPortNotice(quint8 command, QByteArrayView value, Received &out);
    void updateComPort();

    State m_state = State::Data;
    quint8 m_verb = 0;
    std::array<Q, 256> m_us{};
    std::array<Q, 256> m_him{};
    std::array<quint8, 256> m_answers{};
    QByteArray m_sb;
    bool m_sbOverflow = false;
    bool m_signatureSent = false;
    ComPortState m_comPort = ComPortState::Pending;
    std::optional<quint8> m_modemState;
    ComDriver::LineErrorCounts m_lineErrors;
    Confirmed m_confirmed;
};
