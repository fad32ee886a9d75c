/*
 * Each line goes out as UTF-8 with its own newline and is flushed at once; stamped and hex only
 * build strings for callers to print.
 */
#include "cli/cli_output.h"

#include "vl_lib/eutil.h"

#include <QByteArray>

#include <cstdio>

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Output to a pipe is buffered, so without this flush a reader would see lines late, in
    // blocks.
    std::fflush(stream);
}

} // namespace

void CliOutput::out(const QString &text)
{
    write(stdout, text);
}

void CliOutput::err(const QString &text)
{
    write(stderr, text);
}

QString CliOutput::stamped(const QString &text)
{
    return u'[' + EUtil::dateTimeToStringDay() + u' ' + EUtil::dateTimeToStringTimeMs() +
           QStringLiteral("] ") + text;
}

QString CliOutput::hex(const QByteArray &bytes)
{
    // For example, the bytes 0x01 0xAB give "01 ab".
    return QString::fromLatin1(bytes.toHex(' '));
}
