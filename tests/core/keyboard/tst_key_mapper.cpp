// Keys of keyboard mode to the bytes a VT100/xterm terminal sends, a table of them; pasted
// text with its line breaks; text the entry's encoding cannot carry.

#include "vl_lib/keyboard/key_mapper.h"

#include <QTest>

// Runs the key table through KeyMapper::map, then checks refused text and pasted text with its
// line breaks.
class TestKeyMapper : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void refusedText();
    void paste_data();
    void paste();
};

// Declared so the modifier flags can be a QTest data column.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

void TestKeyMapper::keys_data()
{
    // Each row gives the key code, modifiers and text as a key event would carry them, the option
    // words that keys() turns into KeyMapper::Options, and the bytes expected.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options"); // "bs", "crlf", "utf8", "gb18030"
    QTest::addColumn<QByteArray>("bytes");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a"
                            << "" << QByteArray("a");
    QTest::newRow("shifted") << int(Qt::Key_A) << shift << "A"
                             << "" << QByteArray("A");
    // Key 0 with text sends the text alone, in the entry's encoding: 温 is three bytes in UTF-8 but
    // two in GB18030.
    QTest::newRow("utf-8 text") << 0 << none << "温"
                                << "utf8" << QByteArray("\xE6\xB8\xA9");
    QTest::newRow("gb18030 text") << 0 << none << "温"
                                  << "gb18030" << QByteArray("\xCE\xC2");
    // Enter sends the chosen line ending and not its text "\r"; with the default options that
    // ending is LF.
    QTest::newRow("enter, LF") << int(Qt::Key_Return) << none << "\r"
                               << "" << QByteArray("\n");
    // The keypad Enter follows the same line-ending option as Return.
    QTest::newRow("enter, CR LF") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "\r"
                                  << "crlf" << QByteArray("\r\n");
    // Backspace sends DEL (0x7f) unless the "bs" option clears backspaceDel, and then it sends BS
    // (0x08).
    QTest::newRow("backspace DEL") << int(Qt::Key_Backspace) << none << "\b"
                                   << "" << QByteArray("\x7f");
    QTest::newRow("backspace BS") << int(Qt::Key_Backspace) << none << "\b"
                                  << "bs" << QByteArray("\x08");
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t"
                         << "" << QByteArray("\t");
    // Shift+Tab arrives as Key_Backtab and sends CSI Z.
    QTest::newRow("shift tab") << int(Qt::Key_Backtab) << shift << ""
                               << "" << QByteArray("\x1b[Z");
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b"
                            << "" << QByteArray("\x1b");
    QTest::newRow("up") << int(Qt::Key_Up) << none << ""
                        << "" << QByteArray("\x1b[A");
    QTest::newRow("down") << int(Qt::Key_Down) << none << ""
                          << "" << QByteArray("\x1b[B");
    QTest::newRow("right") << int(Qt::Key_Right) << none << ""
                           << "" << QByteArray("\x1b[C");
    QTest::newRow("left") << int(Qt::Key_Left) << none << ""
                          << "" << QByteArray("\x1b[D");
    // With a modifier, a cursor key takes the xterm form CSI 1;m and a letter, where m is 1 plus 1
    // for Shift and 4 for Control: Ctrl gives 5 and Shift gives 2.
    QTest::newRow("ctrl left") << int(Qt::Key_Left) << ctrl << ""
                               << "" << QByteArray("\x1b[1;5D");
    QTest::newRow("shift up") << int(Qt::Key_Up) << shift << ""
                              << "" << QByteArray("\x1b[1;2A");
    QTest::newRow("home") << int(Qt::Key_Home) << none << ""
                          << "" << QByteArray("\x1b[H");
    QTest::newRow("end") << int(Qt::Key_End) << none << ""
                         << "" << QByteArray("\x1b[F");
    QTest::newRow("insert") << int(Qt::Key_Insert) << none << ""
                            << "" << QByteArray("\x1b[2~");
    // Delete sends CSI 3 ~ and not its text DEL, so the key decides and not the text.
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << "\x7f"
                            << "" << QByteArray("\x1b[3~");
    QTest::newRow("page up") << int(Qt::Key_PageUp) << none << ""
                             << "" << QByteArray("\x1b[5~");
    QTest::newRow("page down") << int(Qt::Key_PageDown) << none << ""
                               << "" << QByteArray("\x1b[6~");
    QTest::newRow("ctrl delete") << int(Qt::Key_Delete) << ctrl << ""
                                 << "" << QByteArray("\x1b[3;5~");
    // F1 to F4 send SS3 (ESC O) and a letter from P to S. With a modifier they switch to CSI 1;m
    // and the same letter, as shift F3 shows with R.
    QTest::newRow("F1") << int(Qt::Key_F1) << none << ""
                        << "" << QByteArray("\x1bOP");
    QTest::newRow("F4") << int(Qt::Key_F4) << none << ""
                        << "" << QByteArray("\x1bOS");
    QTest::newRow("shift F3") << int(Qt::Key_F3) << shift << ""
                              << "" << QByteArray("\x1b[1;2R");
    // F5 and above send CSI number ~, and the numbers skip some values: F6 is 17 after 15, and F11
    // is 23 after 21.
    QTest::newRow("F5") << int(Qt::Key_F5) << none << ""
                        << "" << QByteArray("\x1b[15~");
    QTest::newRow("F6") << int(Qt::Key_F6) << none << ""
                        << "" << QByteArray("\x1b[17~");
    QTest::newRow("F10") << int(Qt::Key_F10) << none << ""
                         << "" << QByteArray("\x1b[21~");
    QTest::newRow("F11") << int(Qt::Key_F11) << none << ""
                         << "" << QByteArray("\x1b[23~");
    QTest::newRow("F12") << int(Qt::Key_F12) << none << ""
                         << "" << QByteArray("\x1b[24~");
    // Control adds ;5 after the number of a tilde key.
    QTest::newRow("ctrl F12") << int(Qt::Key_F12) << ctrl << ""
                              << "" << QByteArray("\x1b[24;5~");
    // Control with a key sends the key's control code, its ASCII value cut to the low five bits: D
    // 0x44 gives 0x04, Z 0x5a gives 0x1a, and space gives 0.
    QTest::newRow("ctrl c") << int(Qt::Key_C) << ctrl << "\x03"
                            << "" << QByteArray("\x03");
    // Qt does not always give the control code as text: the key decides.
    QTest::newRow("ctrl d, text d") << int(Qt::Key_D) << ctrl << "d"
                                    << "" << QByteArray("\x04");
    QTest::newRow("ctrl z") << int(Qt::Key_Z) << ctrl << ""
                            << "" << QByteArray("\x1a");
    QTest::newRow("ctrl space") << int(Qt::Key_Space) << ctrl << " "
                                << "" << QByteArray(1, '\0');
    QTest::newRow("ctrl [") << int(Qt::Key_BracketLeft) << ctrl << ""
                            << "" << QByteArray("\x1b");
    QTest::newRow("ctrl \\") << int(Qt::Key_Backslash) << ctrl << ""
                             << "" << QByteArray("\x1c");
    QTest::newRow("ctrl _") << int(Qt::Key_Underscore) << ctrl << ""
                            << "" << QByteArray("\x1f");
    // Alt puts ESC before whatever the key would send on its own, so Alt+Backspace gives ESC DEL.
    QTest::newRow("alt x") << int(Qt::Key_X) << alt << "x"
                           << "" << QByteArray("\x1bx");
    QTest::newRow("alt backspace") << int(Qt::Key_Backspace) << alt << ""
                                   << "" << QByteArray("\x1b\x7f");
    // A modifier key alone, or a key with neither a mapping nor text, sends nothing, and that is
    // not a refusal.
    QTest::newRow("ctrl alone") << int(Qt::Key_Control) << ctrl << ""
                                << "" << QByteArray();
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << shift << ""
                                 << "" << QByteArray();
    QTest::newRow("unknown key without text") << int(Qt::Key_LaunchMail) << none << ""
                                              << "" << QByteArray();
}

void TestKeyMapper::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QByteArray, bytes);
    KeyMapper::Options o;
    // backspaceDel is true unless "bs" is given, so the rows without options expect DEL.
    o.backspaceDel = !options.contains(u"bs");
    if (options.contains(u"crlf"))
        o.enter = LineEnding::CrLf;
    if (options.contains(u"utf8"))
        o.encoding = TextEncoding::Utf8;
    if (options.contains(u"gb18030"))
        o.encoding = TextEncoding::Gb18030;
    const KeyMapper::Result result = KeyMapper::map(key, modifiers, text, o);
    QCOMPARE(result.bytes, bytes);
    // Every row in the table must map without a refusal, the empty ones included.
    QVERIFY(result.refusal.isEmpty());
}

// With default Options the text 温 is refused: no bytes are sent, and the refusal names the
// character by its code point.
void TestKeyMapper::refusedText()
{
    const KeyMapper::Result result =
        KeyMapper::map(0, Qt::NoModifier, QStringLiteral("温"), KeyMapper::Options());
    QVERIFY(result.bytes.isEmpty());
    QVERIFY(result.refusal.contains(QStringLiteral("U+6E29")));
}

// The line ending goes through an int column and is cast back to LineEnding::Kind in paste().
void TestKeyMapper::paste_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("enter");
    QTest::addColumn<QByteArray>("bytes");
    // CR LF, a lone LF and a lone CR each count as one line break and become the chosen ending;
    // text with no break passes unchanged.
    QTest::newRow("lines to CR") << "ls\r\necho 1\ncat\r" << int(LineEnding::Cr)
                                 << QByteArray("ls\recho 1\rcat\r");
    QTest::newRow("lines to LF") << "a\r\nb" << int(LineEnding::Lf) << QByteArray("a\nb");
    QTest::newRow("one line") << "date" << int(LineEnding::CrLf) << QByteArray("date");
}

void TestKeyMapper::paste()
{
    QFETCH(QString, text);
    QFETCH(int, enter);
    QFETCH(QByteArray, bytes);
    KeyMapper::Options options;
    options.enter = LineEnding::Kind(enter);
    QCOMPARE(KeyMapper::paste(text, options).bytes, bytes);
    // A character the encoding cannot carry refuses the whole paste.
    const KeyMapper::Result refused = KeyMapper::paste(text + QStringLiteral("温"), options);
    // Not even the part before the refused character is sent.
    QVERIFY(refused.bytes.isEmpty());
    QVERIFY(!refused.refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TestKeyMapper)
#include "tst_key_mapper.moc"
