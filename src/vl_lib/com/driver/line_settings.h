#pragma once

#include <QString>

// Flow control of a port, by the integer it is stored as.
enum class FlowControl : int {
    None = 0,
    RtsCts = 1,
    XonXoff = 2,
    DtrDsr = 3,
};

// The line settings of a port: what a driver applies when it opens the port and when the
// settings change while it is open. Parity is kept as the text the user chose ("None",
// "Even", "Odd"); a driver leaves the port's parity alone for any other text.
struct LineSettings {
    int baudrate = 115200;
    int databits = 8;
    int stopbits = 1;
    QString parity = QStringLiteral("None");
    FlowControl flow = FlowControl::None;
    // The levels of DTR and RTS while the port is open (a line that the flow control drives
    // is left to it).
    bool dtr = true;
    bool rts = true;

    // The summary on the port card: baud rate, data bits, stop bits and parity letter
    // joined by ",", for example "115200,8,1,N".
    QString summary() const;
    // "E" for "Even", "O" for "Odd", "N" for "None" and any other text.
    QString parityShort() const;

    bool operator==(const LineSettings &) const = default;
};
