#pragma once

#include <QString>

#include <optional>

// The name of a network port: "rfc2217://HOST:PORT" (telnet with the com port control
// option) or "tcp://HOST:PORT" (the bytes as they are). HOST is a host name, an IPv4
// address or an IPv6 address in brackets; PORT is 1 to 65535. The scheme is read in any
// case and written in lower case.
class NetPortName {
public:
    enum class Kind { Rfc2217, RawTcp };

    Kind kind = Kind::Rfc2217;
    // Without brackets for IPv6.
    QString host;
    quint16 port = 0;

    // Whether name starts with one of the two schemes: such a name is a network port, well
    // formed or not (a serial port name never holds "://").
    static bool isNetwork(const QString &name);
    // The parts of a well-formed name; nothing, with the reason for the user in *error,
    // otherwise.
    static std::optional<NetPortName> parse(const QString &name, QString *error = nullptr);

    // "rfc2217://host:port", with brackets around an IPv6 address.
    QString toString() const;
    // Host and port for a file name: "host_port", with every character that does not
    // belong in a file name (":" of IPv6, "%" of a zone) made "-".
    QString fileNamePart() const;
};
