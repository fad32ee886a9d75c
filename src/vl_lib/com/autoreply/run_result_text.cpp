#include "vl_lib/com/autoreply/run_result_text.h"

#include "vl_lib/com/autoreply/script_error.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RunResultText", text);
}

QString indented(const QByteArray &state)
{
    try {
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(state.toStdString());
        return QString::fromStdString(
            json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } catch (const nlohmann::json::exception &) {
        return QString::fromUtf8(state);
    }
}

QString indentedBy(QString text, const QString &indent)
{
    return indent + text.replace(u'\n', u'\n' + indent);
}

} // namespace

QString RunResultText::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString RunResultText::escaped(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value == '\r')
            text += QStringLiteral("\\r");
        else if (value == '\n')
            text += QStringLiteral("\\n");
        else if (value == '\\')
            text += QStringLiteral("\\\\");
        else if (value >= 0x20 && value < 0x7f)
            text += QChar(value);
        else
            text += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return text;
}

QString RunResultText::frame(const QByteArray &frame, FrameLines::Format format)
{
    const QString bytes = hex(frame);
    if (format == FrameLines::Format::Hex)
        return bytes;
    return u'"' + QString::fromLatin1(frame) + QStringLiteral("\" (") + bytes + u')';
}

QString RunResultText::errorLine(const ScriptError &error)
{
    if (error.checkFailed)
        return tr("回复未发送 (规则 %1): %2").arg(error.rule + 1).arg(error.message);
    QStringList where;
    if (error.rule >= 0)
        where.append(tr("规则 %1").arg(error.rule + 1));
    if (!error.script.isEmpty())
        where.append(error.line > 0
                         ? tr("%1 第 %2 行").arg(error.script, QString::number(error.line))
                         : error.script);
    return where.isEmpty()
               ? tr("脚本错误: %1").arg(error.message)
               : tr("脚本错误 (%1): %2").arg(where.join(QStringLiteral(", ")), error.message);
}

QStringList RunResultText::lines(const AutoReplyRunner::Result &result, int number, int line,
                                 FrameLines::Format format, Style style)
{
    QStringList lines;
    lines.append(tr("帧 %1 (第 %2 行): %3").arg(number).arg(line).arg(frame(result.frame, format)));
    if (style.withText && format == FrameLines::Format::Hex)
        lines.append(tr("  文本: %1").arg(escaped(result.frame)));
    for (qsizetype r = 0; r < result.replies.size(); ++r) {
        lines.append(tr("  回复 %1: %2").arg(r + 1).arg(hex(result.replies[r])));
        if (style.withText)
            lines.append(tr("    文本: %1").arg(escaped(result.replies[r])));
    }
    if (result.replies.isEmpty() && result.ok())
        lines.append(tr("  无回复"));
    for (const QString &log : result.logs)
        lines.append(tr("  日志: %1").arg(log));
    // An empty state is left out: most frames of most scripts keep none.
    if (result.state && *result.state != "{}") {
        if (style.indentedState)
            lines.append(tr("  状态:") + u'\n' +
                         indentedBy(indented(*result.state), QStringLiteral("    ")));
        else
            lines.append(tr("  状态: %1").arg(QString::fromUtf8(*result.state)));
    }
    for (const ScriptError &error : result.errors) {
        lines.append(QStringLiteral("  ") + errorLine(error));
        if (!error.stack.isEmpty())
            lines.append(indentedBy(error.stack, QStringLiteral("  ")));
    }
    return lines;
}
