// The English catalogue against the sources: every text has a finished English translation
// with the same placeholders and no Chinese left in it, the kept .ts holds exactly the texts
// that lupdate finds in src/ now (not stale), every Chinese text in the sources goes
// through the translation system, and the catalogue built into the program translates.

#include "ui/ui_language.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // the translation's type attribute: "unfinished", "vanished", ... or empty
};

const QRegularExpression &chinese()
{
    static const QRegularExpression re(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return re;
}

QString sourceDir()
{
    // Set by ctest for every test.
    return qEnvironmentVariable("VL_SOURCE_DIR");
}

QString keptTs()
{
    return sourceDir() + QStringLiteral("/translations/varnaline_en.ts");
}

// The messages of a .ts file; an empty list and a failure when it cannot be read.
QList<Message> readTs(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot open" << path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            current = Message{context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages.append(current);
        }
    }
    if (xml.hasError())
        qWarning() << path << xml.errorString();
    return messages;
}

QSet<QString> keys(const QList<Message> &messages)
{
    QSet<QString> set;
    for (const Message &m : messages)
        set.insert(m.context + QStringLiteral(" | ") + m.source);
    return set;
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("%(\\d)"));
    QStringList found;
    for (const QRegularExpressionMatch &m : re.globalMatch(text))
        found << m.captured(0);
    found.sort();
    return found;
}

// A string literal of a source file and the code just before it, comments left out.
struct Literal {
    QString text;
    QString before;
    int line;
};

// The string literals of C++ source text, skipping comments and character literals.
QList<Literal> literals(const QString &code)
{
    QList<Literal> found;
    QString plain; // the code without comments and literals' insides, for "before"
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        if (c == u'\n')
            ++line;
        if (c == u'/' && next == u'/') {
            while (i < code.size() && code[i] != u'\n')
                ++i;
            --i;
        } else if (c == u'/' && next == u'*') {
            i += 2;
            while (i + 1 < code.size() && !(code[i] == u'*' && code[i + 1] == u'/')) {
                if (code[i] == u'\n')
                    ++line;
                ++i;
            }
            ++i;
        } else if (c == u'"' || c == u'\'') {
            QString text;
            const int startLine = line;
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == u'\\' && i + 1 < code.size())
                    text += code[i++];
                text += code[i];
            }
            if (c == u'"')
                found.append({text, plain.right(80), startLine});
            plain += c;
            plain += c;
        } else {
            plain += c;
        }
    }
    return found;
}

// Whether the code before a literal hands it to the translation system (a literal that
// continues an earlier one counts as that one).
bool translated(const QString &before)
{
    static const QRegularExpression re(QStringLiteral(
        "(\\btr\\(|\\btranslate\\(\\s*\"\"\\s*,|QT_TRANSLATE_NOOP\\(\\s*\"\"\\s*,|QT_TR_NOOP\\()\\s*$"));
    return re.match(before).hasMatch();
}

// Whether a literal directly follows another one (C++ joins adjacent literals into one).
const QRegularExpression &continuation()
{
    static const QRegularExpression re(QStringLiteral("\"\"\\s*$"));
    return re;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void everyTextHasItsEnglish();
    void catalogueMatchesTheSources();
    void chineseTextsGoThroughTranslation();
    void builtInCatalogueTranslates();
};

void TestTranslations::everyTextHasItsEnglish()
{
    const QList<Message> messages = readTs(keptTs());
    QVERIFY2(messages.size() > 100, qPrintable(QString::number(messages.size())));
    QStringList faults;
    for (const Message &m : messages) {
        const QString where = m.context + QStringLiteral(" \"") + m.source + u'"';
        if (!m.type.isEmpty())
            faults << where + QStringLiteral(": ") + m.type;
        else if (m.translation.trimmed().isEmpty())
            faults << where + QStringLiteral(": empty");
        else if (m.translation.contains(chinese()))
            faults << where + QStringLiteral(": Chinese in \"") + m.translation + u'"';
        else if (placeholders(m.source) != placeholders(m.translation))
            faults << where + QStringLiteral(": placeholders differ in \"") + m.translation + u'"';
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestTranslations::catalogueMatchesTheSources()
{
    const QString lupdate = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lupdate");
    QVERIFY2(QFile::exists(lupdate), qPrintable(lupdate + " missing (qt6-l10n-tools)"));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString fresh = tmp.filePath(QStringLiteral("fresh.ts"));
    QProcess run;
    run.start(lupdate, {QStringLiteral("-silent"), QStringLiteral("-locations"),
                        QStringLiteral("none"), sourceDir() + QStringLiteral("/src"),
                        QStringLiteral("-ts"), fresh});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);

    const QSet<QString> inSources = keys(readTs(fresh));
    const QSet<QString> kept = keys(readTs(keptTs()));
    QVERIFY(!inSources.isEmpty());
    QStringList missing = QSet<QString>(inSources).subtract(kept).values();
    QStringList gone = QSet<QString>(kept).subtract(inSources).values();
    missing.sort();
    gone.sort();
    QVERIFY2(missing.isEmpty(), qPrintable("texts not in the .ts (run scripts/update_translations.sh):\n" +
                                           missing.join(u'\n')));
    QVERIFY2(gone.isEmpty(), qPrintable("texts of the .ts gone from the sources (run "
                                        "scripts/update_translations.sh):\n" +
                                        gone.join(u'\n')));
}

void TestTranslations::chineseTextsGoThroughTranslation()
{
    // Chinese literals that are no interface texts of the program's: font family names,
    // the language's own name in the language choice, and texts that fill gaps of Qt's own
    // Chinese catalogue.
    const QSet<QString> notInterface{
        QStringLiteral("微软雅黑"), QStringLiteral("中文"),     QStringLiteral("驱动器"),
        QStringLiteral("文件"),     QStringLiteral("文件夹"),   QStringLiteral("快捷方式"),
        QStringLiteral("未知"),
    };
    QStringList faults;
    int checked = 0;
    QDirIterator files(sourceDir() + QStringLiteral("/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Whether the literal before this one goes through translation: adjacent literals
        // are one text, whose verdict is that of its first part.
        bool previousTranslated = false;
        for (const Literal &literal : literals(QString::fromUtf8(file.readAll()))) {
            // The context of translate and QT_TRANSLATE_NOOP is a literal too.
            QString before = literal.before;
            before.replace(QRegularExpression(QStringLiteral("\"[^\"]*\"\\s*,\\s*$")),
                           QStringLiteral("\"\","));
            const bool continues = continuation().match(literal.before).hasMatch();
            const bool isTranslated = continues ? previousTranslated : translated(before);
            previousTranslated = isTranslated;
            if (!literal.text.contains(chinese()) || notInterface.contains(literal.text))
                continue;
            ++checked;
            if (!isTranslated)
                faults << QStringLiteral("%1:%2: \"%3\"").arg(path).arg(literal.line).arg(literal.text);
        }
    }
    QVERIFY2(checked > 100, qPrintable(QString::number(checked)));
    QVERIFY2(faults.isEmpty(), qPrintable("Chinese texts outside tr()/translate():\n" +
                                          faults.join(u'\n')));
}

void TestTranslations::builtInCatalogueTranslates()
{
    QTranslator translator;
    QVERIFY(translator.load(UiLanguage::englishCatalogue()));
    QCOMPARE(translator.translate("WHBtn", "确定"), QStringLiteral("OK"));
    QCOMPARE(translator.translate("DlgComEdit", "波特率:"), QStringLiteral("Baud rate:"));
    // Every finished text of the .ts is in the built catalogue.
    for (const Message &m : readTs(keptTs())) {
        const QString got =
            translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData());
        QVERIFY2(got == m.translation, qPrintable(m.context + " " + m.source + " -> " + got));
    }
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
