#include "support/script_files.h"

#include "vl_lib/com/autoreply/auto_reply.h"

#include <QFile>

QString ScriptFiles::write(const QString &name, const QByteArray &code)
{
    const QString file = path(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(code) != code.size())
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

std::shared_ptr<AutoReply> ScriptFiles::rule(const QByteArray &code)
{
    return ruleFor(write(QStringLiteral("rule%1.js").arg(++m_count), code));
}

std::shared_ptr<AutoReply> ScriptFiles::ruleFor(const QString &path)
{
    AutoReply::Fields fields;
    fields.matchType = AutoReply::MatchType::Script;
    fields.sendScriptFile = path;
    return std::make_shared<AutoReply>(fields);
}
