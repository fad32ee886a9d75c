// The decoder against the output of real programs, captured at test time: ls, grep and diff
// with their colours, tput, printf with 256-colour and 24-bit sequences, and text that iconv
// and Python's codecs encode in UTF-8 and GB18030. Each output is fed split at every byte
// boundary into two frames; the visible text must be the output with its escape sequences
// removed, and a few characters must have the colours the programs chose. Invalid bytes
// show as their hex values.

#include "support/piece_screen.h"
#include "vl_lib/text/terminal_decoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestDecoderPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void colouredOutput_data();
    void colouredOutput();
    void encodedText_data();
    void encodedText();
    void invalidBytesFromPython();

private:
    // What a program writes to its standard output, run by sh in the test's folder.
    QByteArray run(const QString &command) const;

    QTemporaryDir m_dir;
};

namespace {

// The screen after the bytes went through the decoder in two frames split at cut.
PieceScreen decodeSplit(const QByteArray &bytes, qsizetype cut, TextEncoding::Kind encoding)
{
    TerminalDecoder::Options options;
    options.encoding = encoding;
    options.ansi = true;
    TerminalDecoder decoder(options);
    PieceScreen screen;
    screen.take(decoder.decode(bytes.first(cut)));
    screen.take(decoder.decode(bytes.sliced(cut)));
    screen.take(decoder.flush());
    return screen;
}

// The reference: the text with CSI, OSC and charset selections removed.
QString withoutEscapes(const QString &text)
{
    static const QRegularExpression escapes(
        QStringLiteral("\\x1b\\[[0-?]*[ -/]*[@-~]|\\x1b\\][^\\x07\\x1b]*(\\x07|\\x1b\\\\)|"
                       "\\x1b[()][0-9A-Za-z]"));
    return QString(text).remove(escapes);
}

// Tabs as a terminal shows them: spaces to the next multiple of 8 columns (diff -u puts one
// between a file's name and its time).
QString tabsExpanded(const QString &text)
{
    QString out;
    qsizetype column = 0;
    for (const QChar c : text) {
        if (c == u'\t') {
            const qsizetype next = (column / 8 + 1) * 8;
            out += QString(next - column, u' ');
            column = next;
            continue;
        }
        out += c;
        column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
    }
    return out;
}

} // namespace

void TestDecoderPrograms::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkdir(QStringLiteral("subdir")));
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("run.sh")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    write(QStringLiteral("plain.txt"), "温度 21.5°C\nneedle in a haystack\nlast line\n");
    write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
    write(QStringLiteral("b.txt"), "one\n2\nthree\n");
}

QByteArray TestDecoderPrograms::run(const QString &command) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("LS_COLORS"), QStringLiteral("di=01;34:ex=01;32"));
    env.insert(QStringLiteral("GREP_COLORS"), QStringLiteral("ms=01;31"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(10000))
        return {};
    return process.readAllStandardOutput();
}

void TestDecoderPrograms::colouredOutput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("word");  // a word of the output
    QTest::addColumn<QString>("style"); // the style of its first character
    QTest::newRow("ls") << "ls --color=always -1" << "subdir" << "fg=i4 bold";
    QTest::newRow("ls, executable") << "ls --color=always -1" << "run.sh" << "fg=i2 bold";
    QTest::newRow("ls, plain file") << "ls --color=always -1" << "plain.txt" << "";
    QTest::newRow("grep") << "grep --color=always needle plain.txt" << "needle" << "fg=i1 bold";
    QTest::newRow("grep, rest of the line") << "grep --color=always needle plain.txt"
                                            << " in a haystack" << "";
    QTest::newRow("diff, added") << "diff --color=always -u a.txt b.txt" << "+2" << "fg=i2";
    QTest::newRow("diff, removed") << "diff --color=always -u a.txt b.txt" << "-two" << "fg=i1";
    QTest::newRow("tput") << "tput setaf 1; echo red; tput sgr0; echo plain" << "red" << "fg=i1";
    QTest::newRow("tput, after sgr0") << "tput setaf 1; echo red; tput sgr0; echo plain"
                                      << "plain" << "";
    QTest::newRow("tput bold, background") << "tput bold; tput setab 4; echo B; tput sgr0" << "B"
                                           << "bg=i4 bold";
    QTest::newRow("printf 256 colours")
        << "printf '\\033[38;5;208morange\\033[0m \\033[48;5;22mbg\\033[0m\\n'" << "orange"
        << "fg=i208";
    QTest::newRow("printf 24-bit")
        << "printf '\\033[38;2;10;20;30mtrue\\033[0m \\033[1;4;38;2;200;100;0mx\\033[m\\n'"
        << "true" << "fg=#0a141e";
    QTest::newRow("printf 24-bit, attributes")
        << "printf '\\033[38;2;10;20;30mtrue\\033[0m \\033[1;4;38;2;200;100;0mx\\033[m\\n'" << "x"
        << "fg=#c86400 bold underline";
}

void TestDecoderPrograms::colouredOutput()
{
    QFETCH(QString, command);
    QFETCH(QString, word);
    QFETCH(QString, style);
    const QByteArray output = run(command);
    QVERIFY2(output.contains('\x1b'), qPrintable(command + QStringLiteral(": no escapes")));
    const QString expected = tabsExpanded(withoutEscapes(QString::fromUtf8(output)));
    QVERIFY(expected.contains(word));
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        const PieceScreen screen = decodeSplit(output, cut, TextEncoding::Utf8);
        if (screen.text() != expected)
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(screen.text())));
        const qsizetype at = screen.text().indexOf(word);
        if (PieceScreen::describe(screen.styleAt(at)) != style)
            QFAIL(qPrintable(QStringLiteral("cut at %1: \"%2\" is %3")
                                 .arg(cut)
                                 .arg(word, PieceScreen::describe(screen.styleAt(at)))));
    }
}

void TestDecoderPrograms::encodedText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    const QString sample = QStringLiteral("温度 21.5°C 湿度 40%\n");
    QTest::newRow("iconv utf-8") << "cat plain.txt" << int(TextEncoding::Utf8)
                                 << "温度 21.5°C\nneedle in a haystack\nlast line\n";
    QTest::newRow("iconv gb18030") << "iconv -f UTF-8 -t GB18030 plain.txt"
                                   << int(TextEncoding::Gb18030)
                                   << "温度 21.5°C\nneedle in a haystack\nlast line\n";
    QTest::newRow("python utf-8")
        << "python3 -c \"import sys; sys.stdout.buffer.write('设备 ①\\U0001F600 ok\\n'"
           ".encode('utf-8'))\""
        << int(TextEncoding::Utf8) << QString::fromUtf8("设备 ①\xF0\x9F\x98\x80 ok\n");
    QTest::newRow("python gb18030")
        << "python3 -c \"import sys; sys.stdout.buffer.write('设备 ①\\U0001F600 €ok\\n'"
           ".encode('gb18030'))\""
        << int(TextEncoding::Gb18030) << QString::fromUtf8("设备 ①\xF0\x9F\x98\x80 €ok\n");
}

void TestDecoderPrograms::encodedText()
{
    QFETCH(QString, command);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    const QByteArray output = run(command);
    QVERIFY2(!output.isEmpty(), qPrintable(command));
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        const PieceScreen screen = decodeSplit(output, cut, TextEncoding::Kind(encoding));
        if (screen.text() != text)
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(screen.text())));
        QCOMPARE(screen.describeSpans(), QString());
    }
}

void TestDecoderPrograms::invalidBytesFromPython()
{
    // A UTF-8 line with a cut character and stray bytes: each shown as its hex value in the
    // invalid style, the text after them whole.
    const QByteArray output = run(QStringLiteral(
        "python3 -c \"import sys; sys.stdout.buffer.write('温度'.encode()[:5] + b'=\\xff21'"
        " + '°C\\n'.encode())\""));
    QCOMPARE(output, QByteArray("\xE6\xB8\xA9\xE5\xBA=\xFF" "21\xC2\xB0" "C\n"));
    for (qsizetype cut = 0; cut <= output.size(); ++cut) {
        const PieceScreen screen = decodeSplit(output, cut, TextEncoding::Utf8);
        QCOMPARE(screen.text(), QStringLiteral("温<E5><BA>=<FF>21°C\n"));
        QCOMPARE(screen.describeSpans(), QStringLiteral("1-9 invalid, 10-14 invalid"));
        QCOMPARE(screen.file(), QStringLiteral("温<E5><BA>=<FF>21°C\n"));
    }
}

QTEST_GUILESS_MAIN(TestDecoderPrograms)
#include "tst_decoder_programs.moc"
