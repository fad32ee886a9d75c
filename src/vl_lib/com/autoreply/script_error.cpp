#include "vl_lib/com/autoreply/script_error.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "    at parse (dev.js:12)", "    at dev.js:3" (a syntax error) or "    at map (native)".
bool isStackLine(const QString &line)
{
    return line.startsWith(QLatin1String("    at "));
}

// The file and line a stack line names; line 0 when it names none.
std::pair<QString, int> locationOf(const QString &line)
{
    static const QRegularExpression kLocation(
        QStringLiteral(R"(^\s+at (?:.*? \()?(.+?):(\d+)\)?\s*$)"));
    const QRegularExpressionMatch match = kLocation.match(line);
    if (!match.hasMatch())
        return {QString(), 0};
    return {match.captured(1), match.captured(2).toInt()};
}

} // namespace

ScriptError ScriptError::fromText(const QString &script, const QString &text)
{
    ScriptError error;
    error.script = script;
    QStringList message;
    QStringList stack;
    int firstLine = 0;
    for (const QString &line : text.split(u'\n')) {
        if (!isStackLine(line)) {
            message.append(line);
            continue;
        }
        stack.append(line);
        const auto [file, number] = locationOf(line);
        if (number <= 0)
            continue;
        if (firstLine == 0)
            firstLine = number;
        if (error.line == 0 && file == script)
            error.line = number;
    }
    if (error.line == 0)
        error.line = firstLine;
    error.message = message.join(u'\n');
    error.stack = stack.join(u'\n');
    return error;
}

QString ScriptError::text() const
{
    return stack.isEmpty() ? message : message + u'\n' + stack;
}
