/*
 * Parses and prints the two forms of network port name. parse() strips a scheme matched in any
 * case, refuses characters that would add a path, user, query or fragment, then splits host from
 * port, either a bracketed IPv6 address or at a single colon. checkHost() and readPort() then
 * judge each part in turn, and the first failure's text reaches the caller through fail().
 * toString() rebuilds the name with the lower-case scheme, and fileNamePart() turns host and port
 * into a form fit for a file name.
 */
#include "vl_lib/com/driver/net/net_port_name.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>

namespace {

const QLatin1String kRfc2217("rfc2217://");
const QLatin1String kTcp("tcp://");

// Writes the reason only when the caller asked for one, and returns false so a check can return
// its result directly; readPort ignores that result and returns nullopt itself.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Letters, digits, "-" and "_" in labels of 1 to 63 characters, none starting or ending
// with "-"; 253 characters at most.
bool isHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringList labels = host.split(u'.');
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            // The ASCII test matters because isLetter alone would also pass letters of other
            // scripts.
            if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter()) || c == u'-' || c == u'_'))
                return false;
        }
    }
    return true;
}

// Digits and dots only: meant as an IPv4 address.
bool looksNumeric(const QString &host)
{
    // An empty host would pass as numeric here, but checkHost refuses an empty host before calling
    // this.
    for (const QChar c : host) {
        if (!c.isDigit() && c != u'.')
            return false;
    }
    return true;
}

bool checkHost(const QString &host, bool bracketed, QString *error)
{
    if (host.isEmpty())
        return fail(error,
                    QCoreApplication::translate(
                        "NetPortName",
                        "网络端口名缺少主机名, 应写成 rfc2217://主机:端口 或 tcp://主机:端口"));
    if (bracketed) {
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(error, QCoreApplication::translate("NetPortName",
                                                           "方括号中的 IPv6 地址 \"%1\" 无效")
                                   .arg(host));
        return true;
    }
    if (looksNumeric(host)) {
        QHostAddress address;
        if (host.count(u'.') != 3 || !address.setAddress(host) ||
            address.protocol() != QAbstractSocket::IPv4Protocol)
            return fail(
                error,
                QCoreApplication::translate("NetPortName", "IPv4 地址 \"%1\" 无效").arg(host));
        return true;
    }
    if (!isHostName(host))
        return fail(error,
                    QCoreApplication::translate("NetPortName", "主机名 \"%1\" 无效").arg(host));
    return true;
}

std::optional<quint16> readPort(const QString &text, QString *error)
{
    if (text.isEmpty()) {
        fail(error, QCoreApplication::translate(
                        "NetPortName",
                        "网络端口名缺少端口号, 应写成 rfc2217://主机:端口 或 tcp://主机:端口"));
        return std::nullopt;
    }
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts; the ASCII bound keeps only 0 to 9, the
        // digits toInt reads.
        if (!c.isDigit() || c.unicode() >= 128) {
            fail(error,
                 QCoreApplication::translate("NetPortName", "端口号 \"%1\" 不是数字").arg(text));
            return std::nullopt;
        }
    }
    // Long runs of digits are out of range whatever they say.
    const int value = text.size() > 5 ? 0 : text.toInt();
    // "0" gives 0 and is refused; "00080" is five characters and reads as 80, while "000080" is
    // six and is refused through the value 0.
    if (value < 1 || value > 65535) {
        fail(error,
             QCoreApplication::translate("NetPortName", "端口号 %1 超出范围, 应为 1 到 65535")
                 .arg(text));
        return std::nullopt;
    }
    return quint16(value);
}

} // namespace

bool NetPortName::isNetwork(const QString &name)
{
    return name.startsWith(kRfc2217, Qt::CaseInsensitive) ||
           name.startsWith(kTcp, Qt::CaseInsensitive);
}

std::optional<NetPortName> NetPortName::parse(const QString &name, QString *error)
{
    NetPortName result;
    QString rest;
    if (name.startsWith(kRfc2217, Qt::CaseInsensitive)) {
        result.kind = Kind::Rfc2217;
        rest = name.mid(kRfc2217.size());
    } else if (name.startsWith(kTcp, Qt::CaseInsensitive)) {
        result.kind = Kind::RawTcp;
        rest = name.mid(kTcp.size());
    } else {
        fail(error, QCoreApplication::translate(
                        "NetPortName", "网络端口名应写成 rfc2217://主机:端口 或 tcp://主机:端口"));
        return std::nullopt;
    }
    // Checked on the whole rest before splitting, so a bad character is reported ahead of any host
    // or port error.
    for (const QChar c : rest) {
        if (c.isSpace() || c == u'/' || c == u'\\' || c == u'@' || c == u'?' || c == u'#') {
            fail(error, QCoreApplication::translate(
                            "NetPortName", "网络端口名只能是 主机:端口, 不能带空格、路径或用户名"));
            return std::nullopt;
        }
    }
    QString host;
    QString portText;
    bool bracketed = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        // After "]" only ":" or the end may follow: "[::1]" alone passes here, and mid(close + 2)
        // past the end gives an empty port, which readPort reports as missing.
        if (close < 0 || (close + 1 < rest.size() && rest.at(close + 1) != u':')) {
            fail(error, QCoreApplication::translate(
                            "NetPortName", "IPv6 地址须写在方括号中, 例如 rfc2217://[::1]:4001"));
            return std::nullopt;
        }
        bracketed = true;
        // "[]" yields an empty host, which checkHost reports as missing.
        host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
    } else if (rest.count(u':') > 1) {
        fail(error, QCoreApplication::translate(
                        "NetPortName", "IPv6 地址须写在方括号中, 例如 rfc2217://[::1]:4001"));
        return std::nullopt;
    } else {
        const qsizetype colon = rest.indexOf(u':');
        // Without a colon the whole rest is the host and the port text stays empty, so readPort
        // refuses it as missing.
        host = colon < 0 ? rest : rest.left(colon);
        portText = colon < 0 ? QString() : rest.mid(colon + 1);
    }
    // The host is judged first, so a name with both parts bad reports the host.
    if (!checkHost(host, bracketed, error))
        return std::nullopt;
    const std::optional<quint16> port = readPort(portText, error);
    if (!port)
        return std::nullopt;
    result.host = host;
    result.port = *port;
    return result;
}

QString NetPortName::toString() const
{
    // The scheme always comes from the lower-case constants, whatever case the parsed name used.
    const QString scheme = kind == Kind::Rfc2217 ? QString(kRfc2217) : QString(kTcp);
    // After parse only an IPv6 host holds ":", so the brackets restore the form parse accepts.
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return scheme + shownHost + u':' + QString::number(port);
}

QString NetPortName::fileNamePart() const
{
    QString safe = host;
    // "fe80::1" on port 4001 becomes "fe80--1_4001".
    for (QChar &c : safe) {
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            c = u'-';
    }
    return safe + u'_' + QString::number(port);
}
