// Frames to what the terminal view shows: ANSI colours and attributes as style spans, other
// escape sequences consumed, control characters, tabs, invalid bytes, line editing and
// progress lines; the receive file's text beside it; and the same outcome however the bytes
// are split between frames.

#include "support/piece_screen.h"
#include "vl_lib/text/terminal_decoder.h"

#include <QTest>

using Frames = QList<QByteArray>;

class TestTerminalDecoder : public QObject {
    Q_OBJECT

private slots:
    void shows_data();
    void shows();
    void sameForEverySplit_data();
    void sameForEverySplit();
    void retractsOnlyTheLastLine();
    void optionsChangeFlushesWhatWaits();
    void flushEndsAHeldCr();
    void paletteAndColours();
};

namespace {

// "ansi ctrl strip utf8 gb18030": the options a row names.
TerminalDecoder::Options optionsOf(const QString &names)
{
    // Any option not named stays off, and the encoding keeps its default unless a name sets it; if
    // both encodings are named, gb18030 wins because it is set last.
    TerminalDecoder::Options options;
    const QStringList list = names.split(u' ', Qt::SkipEmptyParts);
    options.ansi = list.contains(u"ansi");
    options.ctrlVisible = list.contains(u"ctrl");
    options.ansiStrip = list.contains(u"strip");
    if (list.contains(u"utf8"))
        options.encoding = TextEncoding::Utf8;
    if (list.contains(u"gb18030"))
        options.encoding = TextEncoding::Gb18030;
    return options;
}

PieceScreen run(const QString &names, const Frames &frames)
{
    // The frames go through one decoder in order with no flush at the end, so anything the decoder
    // still holds, such as a final CR, is not part of the result.
    TerminalDecoder decoder(optionsOf(names));
    PieceScreen screen;
    for (const QByteArray &frame : frames)
        screen.take(decoder.decode(frame));
    return screen;
}

} // namespace

void TestTerminalDecoder::shows_data()
{
    // text is what the view shows; spans are "start-end style" ranges over the view's characters,
    // end excluded; file is the receive file's text, with "=" meaning the frames unchanged.
    QTest::addColumn<QString>("options");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("file");

    const QString sameFile = QStringLiteral("=");
    QTest::newRow("plain") << "ansi" << Frames{"hello\r\n"} << "hello\r\n"
                           << "" << sameFile;
    QTest::newRow("16 colours") << "ansi" << Frames{"\x1b[32mok\x1b[0m done"} << "ok done"
                                << "0-2 fg=i2" << sameFile;
    // 91 is bright red, palette 9, and 44 is background 4; "\x1b[m" with no number resets
    // everything, so Y has no span.
    QTest::newRow("bright, background, bold") << "ansi" << Frames{"\x1b[1;91;44mX\x1b[mY"} << "XY"
                                              << "0-1 fg=i9 bg=i4 bold" << sameFile;
    // 103 is bright background 11 (8 + 3), and 30 is foreground 0.
    QTest::newRow("bright background") << "ansi" << Frames{"\x1b[103;30mZ"} << "Z"
                                       << "0-1 fg=i0 bg=i11" << sameFile;
    // 48;5;17 adds a background and keeps the foreground, so B carries both colours.
    QTest::newRow("256 colours") << "ansi" << Frames{"\x1b[38;5;208mA\x1b[48;5;17mB"} << "AB"
                                 << "0-1 fg=i208, 1-2 fg=i208 bg=i17" << sameFile;
    QTest::newRow("24-bit colours")
        << "ansi" << Frames{"\x1b[38;2;255;128;0mT\x1b[48;2;1;2;3mU"} << "TU"
        << "0-1 fg=#ff8000, 1-2 fg=#ff8000 bg=#010203" << sameFile;
    // In the colon form the empty field after 2 is skipped, so 10:20:30 is the colour #0a141e.
    QTest::newRow("colon forms") << "ansi" << Frames{"\x1b[38:2::10:20:30mA\x1b[38:5:9mB"} << "AB"
                                 << "0-1 fg=#0a141e, 1-2 fg=i9" << sameFile;
    // 22 turns off bold and dim, 23 italic, 24 underline and 27 inverse, so each letter carries
    // only the attribute set just before it, and N none.
    QTest::newRow("attributes on and off")
        << "ansi" << Frames{"\x1b[1mB\x1b[22;2mD\x1b[22;3mI\x1b[23;4mU\x1b[24;7mV\x1b[27mN"}
        << "BDIUVN"
        << "0-1 bold, 1-2 dim, 2-3 italic, 3-4 underline, 4-5 inverse" << sameFile;
    // 39 resets only the foreground and 49 only the background.
    QTest::newRow("default colours") << "ansi" << Frames{"\x1b[31;42mA\x1b[39mB\x1b[49mC"} << "ABC"
                                     << "0-1 fg=i1 bg=i2, 1-2 bg=i2" << sameFile;
    // 5 and 999 leave no trace, but 31 in the same sequence still applies.
    QTest::newRow("unknown codes ignored") << "ansi" << Frames{"\x1b[5;31;999mA"} << "A"
                                           << "0-1 fg=i1" << sameFile;
    // 38;5 with no index drops the colour but keeps the bold from earlier in the sequence.
    QTest::newRow("malformed colour stops") << "ansi" << Frames{"\x1b[1;38;5mA"} << "A"
                                            << "0-1 bold" << sameFile;
    // The span goes on over CR LF, so 0-4 covers "a\r\nb".
    QTest::newRow("style over a line break") << "ansi" << Frames{"\x1b[33ma\r\nb"} << "a\r\nb"
                                             << "0-4 fg=i3" << sameFile;
    // Clearing the screen, moving the cursor home or up and setting private modes change nothing
    // in the text.
    QTest::newRow("other CSI consumed")
        << "ansi" << Frames{"\x1b[2J\x1b[Hhi\x1b[?25l\x1b[5A!"} << "hi!"
        << "" << sameFile;
    QTest::newRow("OSC title consumed") << "ansi"
                                        << Frames{"\x1b]0;title\x07"
                                                  "a\x1b]2;t\x1b\\b"}
                                        << "ab"
                                        << "" << sameFile;
    // An OSC with no end is dropped up to the line break, which itself stays.
    QTest::newRow("stray OSC ends at line end")
        << "ansi" << Frames{"\x1b]junk\r\nnext"} << "\r\nnext"
        << "" << sameFile;
    // ESC c resets the style, so A is plain.
    QTest::newRow("ESC c resets the style") << "ansi"
                                            << Frames{"\x1b[31m\x1b"
                                                      "cA"}
                                            << "A"
                                            << "" << sameFile;
    // With ANSI off and controls hidden, ESC disappears and the rest of the sequence is shown as
    // text.
    QTest::newRow("ANSI off shows the sequence") << "" << Frames{"\x1b[32mok"} << "[32mok"
                                                 << "" << sameFile;
    QTest::newRow("ANSI off, ESC as a symbol") << "ctrl" << Frames{"\x1b[32mok"} << "\u241b[32mok"
                                               << "0-1 control" << sameFile;
    // Each C0 control becomes the symbol U+2400 plus its code, and DEL becomes U+2421; symbols
    // side by side share one span. The length 8 keeps the final NUL in the frame.
    QTest::newRow("control symbols") << "ctrl"
                                     << Frames{QByteArray("\x02"
                                                          "data\x03\x7f\x00",
                                                          8)}
                                     << "\u2402data\u2403\u2421\u2400"
                                     << "0-1 control, 5-8 control" << sameFile;
    QTest::newRow("controls as nothing") << ""
                                         << Frames{"\x02"
                                                   "data\x03\x07\x7f"}
                                         << "data"
                                         << "" << sameFile;
    // A C1 byte shows as its hex, and all four characters are in the control span.
    QTest::newRow("C1 control as its hex") << "ctrl" << Frames{"a\x85z"} << "a<85>z"
                                           << "1-5 control" << sameFile;
    // A control symbol takes the colour in force as well as the control style.
    QTest::newRow("symbol keeps the colour") << "ansi ctrl" << Frames{"\x1b[34m\x06"} << "\u2406"
                                             << "0-1 fg=i4 control" << sameFile;
    // A tab fills up to the next multiple of 8 columns, and a line break starts counting again:
    // "12345678" ends at column 8, so the tab adds 8 spaces.
    QTest::newRow("tabs") << "" << Frames{"a\tb\r\n12345678\tx\r\n\t."}
                          << "a       b\r\n12345678        x\r\n        ."
                          << "" << sameFile;
    // The column survives the end of a frame: "abc" leaves column 3, so the tab adds 5 spaces.
    QTest::newRow("tab column across frames") << "" << Frames{"abc", "\tz"} << "abc     z"
                                              << "" << sameFile;
    QTest::newRow("invalid bytes") << "utf8" << Frames{"a\xE4z\xFF"} << "a<E4>z<FF>"
                                   << "1-5 invalid, 6-10 invalid"
                                   << "a<E4>z<FF>";
    // The invalid style replaces the colour on the marker, and "!" keeps fg=i2. Without strip the
    // file keeps the escape sequence, with the marker in place of the byte.
    QTest::newRow("invalid bytes in colour") << "utf8 ansi" << Frames{"\x1b[32m\xC0!"} << "<C0>!"
                                             << "0-4 invalid, 4-5 fg=i2"
                                             << "\x1b[32m<C0>!";
    // Spans count characters, not bytes, so the two CJK characters are 0-2.
    QTest::newRow("utf-8 text") << "utf8 ansi" << Frames{"\x1b[36m温度\x1b[0m=21"} << "温度=21"
                                << "0-2 fg=i6" << sameFile;
    // Here the file is decoded as GB18030, which the Latin-1 reading behind "=" would not give.
    QTest::newRow("gb18030 text") << "gb18030" << Frames{"\xCE\xC2\xB6\xC8"} << "温度"
                                  << ""
                                  << "温度";
    QTest::newRow("progress line in one frame") << "ansi" << Frames{"50%\r\x1b[K60%"} << "60%"
                                                << "" << sameFile;
    // The CR and erase in the second frame take back the line shown by the first, while the file
    // keeps both frames' bytes.
    QTest::newRow("progress line over frames")
        << "ansi" << Frames{"load 50%", "\r\x1b[2Kload 60%"} << "load 60%"
        << ""
        << "load 50%\r\x1b[2Kload 60%";
    // Only the line after the last line break is rewritten; "x" stays.
    QTest::newRow("erase then CR") << "ansi" << Frames{"x\r\n10%", "\x1b[2K\r20%"} << "x\r\n20%"
                                   << ""
                                   << "x\r\n10%\x1b[2K\r20%";
    QTest::newRow("lone CR ends a line") << "ansi" << Frames{"a\rb"} << "a\rb"
                                         << "" << sameFile;
    // CRs in a row show as one in the view, but the file keeps both.
    QTest::newRow("CRs in a row are one") << "ansi" << Frames{"a\r\r\nb"} << "a\r\nb"
                                          << ""
                                          << "a\r\r\nb";
    // A CR at the end of a frame is held until the next byte, so the LF that follows makes one CR
    // LF.
    QTest::newRow("CR LF split") << "ansi" << Frames{"a\r", "\nb"} << "a\r\nb"
                                 << "" << sameFile;
    QTest::newRow("CR without ANSI") << "" << Frames{"a\rb\r", "\n"} << "a\rb\r\n"
                                     << "" << sameFile;
    // Each "\b \b" takes one character back, removing "-l", and the view keeps no blanks after
    // "a", while the file has every byte.
    QTest::newRow("backspace erase") << "" << Frames{"ls -l", "\b \b", "\b \b", "a"} << "ls a"
                                     << ""
                                     << "ls -l\b \b\b \ba";
    QTest::newRow("backspace then erase to end") << "ansi" << Frames{"abc", "\b\x1b[K"} << "ab"
                                                 << "" << sameFile;
    QTest::newRow("cursor left and rewrite") << "ansi" << Frames{"hello\x1b[2Dxy"} << "helxy"
                                             << "" << sameFile;
    // Backspace moves left and the next character overwrites rather than inserts: "l" replaces the
    // "o", the second "o" goes on the end and the last backspace only moves the cursor.
    QTest::newRow("insert in the middle") << "ansi" << Frames{"helo", "\bl", "o\b"} << "hello"
                                          << ""
                                          << "helo\blo\b";
    // CR goes to column 0 and cursor right 2 goes over "ab", so "z" replaces "c".
    QTest::newRow("cursor right over text") << "ansi" << Frames{"abc\r\x1b[2Cz"} << "abz"
                                            << "" << sameFile;
    // With ctrl, backspace is shown as U+2408 and does not move back.
    QTest::newRow("backspace shown with ctrl") << "ctrl" << Frames{"a\bb"} << "a\u2408b"
                                               << "1-2 control" << sameFile;
    // Strip takes SGR and OSC out of the file while the view still shows the colour.
    QTest::newRow("strip: file without escapes")
        << "ansi strip" << Frames{"\x1b[32mok\x1b[0m\x1b]0;t\x07\r\n"} << "ok\r\n"
        << "0-2 fg=i2"
        << "ok\r\n";
    // Strip works on the file even when the view shows the sequences as text.
    QTest::newRow("strip without ANSI view")
        << "strip" << Frames{"\x1b[32mok\x1b[0m"} << "[32mok[0m"
        << ""
        << "ok";
    // A sequence split across three frames is still styled in the view and removed from the file.
    QTest::newRow("strip across frames")
        << "ansi strip" << Frames{"a\x1b[3", "1mb\x1b", "[0mc"} << "abc"
        << "1-2 fg=i1"
        << "abc";
    // Strip removes only escape sequences: the 0x02 and the tab stay raw in the file, while the
    // view hides 0x02 and expands the tab to 8 spaces, so bold starts at 8.
    QTest::newRow("strip keeps controls and tabs")
        << "ansi strip" << Frames{"\x02\t\x1b[1mx"} << "        x"
        << "8-9 bold"
        << "\x02\tx";
}

void TestTerminalDecoder::shows()
{
    QFETCH(QString, options);
    QFETCH(Frames, frames);
    QFETCH(QString, text);
    QFETCH(QString, spans);
    QFETCH(QString, file);
    const PieceScreen screen = run(options, frames);
    QCOMPARE(screen.text(), text);
    QCOMPARE(screen.describeSpans(), spans);
    // "=": the bytes as they came, in the row's encoding.
    const QByteArray bytes = frames.join();
    const bool utf8 = optionsOf(options).encoding == TextEncoding::Utf8;
    QCOMPARE(screen.file(), file != u"=" ? file
                            : utf8       ? QString::fromUtf8(bytes)
                                         : QString::fromLatin1(bytes));
}

void TestTerminalDecoder::sameForEverySplit_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("colours and utf-8")
        << "ansi utf8"
        << QString("\x1b[0;32mI (120) wifi: 连接 AP\x1b[0m\r\n\x1b[1;31mE 错误\x1b[0m\t."
                   "\x1b[38;2;1;2;3mT\x1b]0;title\x07\r\n")
               .toUtf8();
    QTest::newRow("invalid bytes, controls, progress")
        << "ansi ctrl utf8" << QByteArray("a\xE4\x02\tb\r\x1b[K\xF0\x9F\x98\x80\x1b[33mc\r\n");
    QTest::newRow("gb18030 with strip")
        << "ansi strip gb18030" << QByteArray("\x1b[31m\xCE\xC2\xB6\xC8\x1b[0m\x81\x30\x81\x30!");
    QTest::newRow("line editing") << "ansi" << QByteArray("$ helo\bl\x1b[Ko\r\nok\b\b\x1b[K!");
}

void TestTerminalDecoder::sameForEverySplit()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, bytes);
    // The reference is one decode of all the bytes and a flush, so every split must end with the
    // same view text, spans and file.
    TerminalDecoder whole(optionsOf(options));
    PieceScreen expected;
    expected.take(whole.decode(bytes));
    expected.take(whole.flush());
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        TerminalDecoder decoder(optionsOf(options));
        PieceScreen screen;
        screen.take(decoder.decode(bytes.first(cut)));
        screen.take(decoder.decode(bytes.sliced(cut)));
        screen.take(decoder.flush());
        const QString where = QStringLiteral("cut at %1").arg(cut);
        QVERIFY2(screen.text() == expected.text(), qPrintable(where + ": " + screen.text()));
        QVERIFY2(screen.describeSpans() == expected.describeSpans(),
                 qPrintable(where + ": " + screen.describeSpans()));
        QVERIFY2(screen.file() == expected.file(), qPrintable(where + ": " + screen.file()));
    }
}

void TestTerminalDecoder::retractsOnlyTheLastLine()
{
    TerminalDecoder decoder(optionsOf(QStringLiteral("ansi")));
    QCOMPARE(decoder.decode("one\r\ntwo").text, QStringLiteral("one\r\ntwo"));
    // Erasing far more than the line holds takes back the line only.
    DisplayPiece piece = decoder.decode("\b\b\b\b\b\b\b\x1b[K");
    QCOMPARE(piece.retract, 3);
    QCOMPARE(piece.text, QString());
    // "x" followed by backspace is sent as text plus a cursor step back of 1, which leaves the
    // decoder's column at 0.
    piece = decoder.decode("x\b");
    QCOMPARE(piece.text, QStringLiteral("x"));
    QCOMPARE(piece.cursorBack, 1);
    QCOMPARE(decoder.column(), 0);
}

void TestTerminalDecoder::optionsChangeFlushesWhatWaits()
{
    TerminalDecoder decoder(optionsOf(QStringLiteral("utf8 ansi")));
    QCOMPARE(decoder.decode("ab\xE6\xB8").text, QStringLiteral("ab"));
    // Changing options writes out the UTF-8 bytes still held as markers, and the bytes after it
    // are read as GB18030.
    const DisplayPiece held = decoder.setOptions(optionsOf(QStringLiteral("gb18030")));
    QCOMPARE(held.text, QStringLiteral("<E6><B8>"));
    QCOMPARE(decoder.decode("\xCE\xC2").text, QStringLiteral("温"));
}

void TestTerminalDecoder::flushEndsAHeldCr()
{
    TerminalDecoder decoder(optionsOf(QStringLiteral("ansi")));
    // A CR at the end is held back in case an LF or a rewrite follows, and flush writes it out.
    QCOMPARE(decoder.decode("done\r").text, QStringLiteral("done"));
    QCOMPARE(decoder.flush().text, QStringLiteral("\r"));
}

void TestTerminalDecoder::paletteAndColours()
{
    // A colour of 0 means none was chosen, so resolve gives the default passed in; rgb gives an
    // opaque colour.
    QCOMPARE(TextStyle::resolve(0, 0xFF123456), 0xFF123456u);
    QCOMPARE(TextStyle::resolve(TextStyle::rgb(1, 2, 3), 0), 0xFF010203u);
    // The cube and the greys as xterm has them.
    QCOMPARE(TextStyle::paletteColor(16), 0xFF000000u);
    QCOMPARE(TextStyle::paletteColor(196), 0xFFFF0000u);
    QCOMPARE(TextStyle::paletteColor(208), 0xFFFF8700u);
    QCOMPARE(TextStyle::paletteColor(232), 0xFF080808u);
    QCOMPARE(TextStyle::paletteColor(255), 0xFFEEEEEEu);
    // An indexed colour resolves to its palette entry whatever default is given.
    QCOMPARE(TextStyle::resolve(TextStyle::indexed(1), 0), TextStyle::paletteColor(1));
}

QTEST_GUILESS_MAIN(TestTerminalDecoder)
#include "tst_terminal_decoder.moc"
