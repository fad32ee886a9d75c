// Received bytes to text in the three encodings: valid text, invalid and unassigned bytes as
// markers with everything after them kept, and characters split between frames at every
// byte boundary coming out once, whole.

#include "vl_lib/text/charset_decoder.h"

#include <QStringEncoder>
#include <QTest>

class TestCharsetDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void splitAtEveryBoundary_data();
    void splitAtEveryBoundary();
    void byteAtATime();
    void flushShowsWhatWaits();
    void bytesMapEveryByte();
};

namespace {

// Markers as the view shows them: "<E4>".
QString shown(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A unit right after a high surrogate is the second half of a real character, so it is
        // kept as text even if isMarker accepts it.
        const bool pair = i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        // A marker shows as its byte in two upper-case hex digits, so byte 0xE4 reads "<E4>".
        if (CharsetDecoder::isMarker(c) && !pair)
            out += QStringLiteral("<%1>")
                       .arg(CharsetDecoder::markerByte(c), 2, 16, QLatin1Char('0'))
                       .toUpper();
        else
            out += QChar(c);
    }
    return out;
}

QString decodeWhole(TextEncoding::Kind kind, const QByteArray &bytes)
{
    // Decoding everything and then flushing means bytes still held at the end come out as markers,
    // as in "ab\xCE" giving "ab<CE>".
    CharsetDecoder decoder(kind);
    QString out;
    decoder.decode(bytes, out);
    decoder.flush(out);
    return out;
}

} // namespace

void TestCharsetDecoder::decodes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const int utf8 = TextEncoding::Utf8;
    const int gb = TextEncoding::Gb18030;
    // Expected text uses the same "<XX>" form that shown() produces, so each row compares readable
    // strings.
    QTest::newRow("utf-8 text") << utf8 << QString("温度 21.5°C").toUtf8()
                                << QString("温度 21.5°C");
    QTest::newRow("utf-8 four bytes")
        << utf8 << QByteArray("\xF0\x9F\x98\x80!") << QString::fromUtf8("\xF0\x9F\x98\x80!");
    QTest::newRow("utf-8 lone lead byte") << utf8 << QByteArray("a\xE4z") << "a<E4>z";
    // An incomplete sequence becomes one marker per byte, and the byte that broke it, "A", is
    // decoded as ordinary text.
    QTest::newRow("utf-8 cut sequence") << utf8
                                        << QByteArray("\xE6\xB8"
                                                      "A")
                                        << "<E6><B8>A";
    QTest::newRow("utf-8 lone continuation") << utf8 << QByteArray("\x80\xBFok") << "<80><BF>ok";
    // Overlong forms, encoded surrogates, code points above U+10FFFF and the bytes FE and FF are
    // all refused byte by byte, never turned into characters.
    QTest::newRow("utf-8 overlong")
        << utf8 << QByteArray("\xC0\x80\xE0\x80\x80") << "<C0><80><E0><80><80>";
    QTest::newRow("utf-8 surrogate") << utf8 << QByteArray("\xED\xA0\x80x") << "<ED><A0><80>x";
    QTest::newRow("utf-8 above U+10FFFF")
        << utf8 << QByteArray("\xF4\x90\x80\x80") << "<F4><90><80><80>";
    QTest::newRow("utf-8 FE FF") << utf8 << QByteArray("\xFE\xFF") << "<FE><FF>";
    // A real U+FFFD in the input stays U+FFFD, so markers must be told apart from the replacement
    // character.
    QTest::newRow("utf-8 replacement char itself")
        << utf8 << QByteArray("\xEF\xBF\xBD") << QString(QChar(0xFFFD));
    QTest::newRow("gb18030 two bytes") << gb << QByteArray("\xCE\xC2\xB6\xC8") << "温度";
    // 81 30 81 30 is U+0080 and 90 30 81 30 is U+10000, which comes out as a surrogate pair.
    QTest::newRow("gb18030 four bytes") << gb << QByteArray("\x81\x30\x81\x30\x90\x30\x81\x30")
                                        << QString(QChar(0x80)) + QString::fromUcs4(U"\U00010000");
    QTest::newRow("gb18030 80 and FF") << gb
                                       << QByteArray("\x80"
                                                     "a\xFF")
                                       << "<80>a<FF>";
    // In GB18030 only the lead byte of a broken sequence becomes a marker; the bytes after it are
    // read again as text, here a space, and then "0" and a space.
    QTest::newRow("gb18030 bad trail") << gb << QByteArray("\x81\x20z") << "<81> z";
    QTest::newRow("gb18030 bad third byte") << gb << QByteArray("\x81\x30\x20") << "<81>0 ";
    // A well-formed four-byte code with no character behind it gives four markers, and the text
    // after it is kept.
    QTest::newRow("gb18030 unassigned code")
        << gb << QByteArray("\x84\x31\xA5\x30ok") << "<84><31><A5><30>ok";
    // This four-byte code is U+FFFD itself and decodes to it, not to markers.
    QTest::newRow("gb18030 replacement char itself")
        << gb << QByteArray("\x84\x31\xA4\x37") << QString(QChar(0xFFFD));
    QTest::newRow("gb18030 cut at the end") << gb << QByteArray("ab\xCE") << "ab<CE>";
}

void TestCharsetDecoder::decodes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(shown(decodeWhole(TextEncoding::Kind(kind), bytes)), expected);
}

void TestCharsetDecoder::splitAtEveryBoundary_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QString::fromUtf8("I (12) 温度=21.5°C 湿度 40% \xF0\x9F\x98\x80 ok\r\n");
    QTest::newRow("utf-8") << int(TextEncoding::Utf8) << text.toUtf8();
    QTest::newRow("utf-8 with invalid bytes")
        << int(TextEncoding::Utf8) << QByteArray("a\xE4\xB8z\xE6\xB8\xA9\xC0\x80\xF0\x9F\x98");
    QTest::newRow("gb18030") << int(TextEncoding::Gb18030)
                             << QByteArray(QStringEncoder("GB18030")(text));
    QTest::newRow("gb18030 with invalid bytes")
        << int(TextEncoding::Gb18030)
        << QByteArray("\xCE\xC2\x80\x81\x30\x81\x30\xFF\x84\x31\xA5\x30\xB6");
}

void TestCharsetDecoder::splitAtEveryBoundary()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    const QString whole = decodeWhole(TextEncoding::Kind(kind), bytes);
    // Cuts 0 and size() put all bytes in one frame and an empty one in the other; every cut in
    // between must give the same text as decoding in one go, with no character lost, repeated or
    // turned into markers.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        CharsetDecoder decoder{TextEncoding::Kind(kind)};
        QString out;
        decoder.decode(bytes.first(cut), out);
        decoder.decode(bytes.sliced(cut), out);
        decoder.flush(out);
        QVERIFY2(out == whole, qPrintable(QStringLiteral("cut at %1: %2 instead of %3")
                                              .arg(cut)
                                              .arg(shown(out), shown(whole))));
    }
}

void TestCharsetDecoder::byteAtATime()
{
    const QByteArray bytes = QString::fromUtf8("温度 \xF0\x9F\x98\x80 °C").toUtf8() + "\xE4!";
    CharsetDecoder decoder(TextEncoding::Utf8);
    QString out;
    QList<qsizetype> sizes;
    // One byte per call, with the output length recorded after each, shows when each character is
    // released.
    for (char b : bytes) {
        decoder.decode(QByteArrayView(&b, 1), out);
        sizes.append(out.size());
    }
    // The lone E4 comes out as a marker when "!" arrives, without any flush.
    QCOMPARE(shown(out), QString::fromUtf8("温度 \xF0\x9F\x98\x80 °C<E4>!"));
    // "温" comes out with its third byte, not before.
    QCOMPARE(sizes.mid(0, 3), (QList<qsizetype>{0, 0, 1}));
}

void TestCharsetDecoder::flushShowsWhatWaits()
{
    CharsetDecoder decoder(TextEncoding::Gb18030);
    QString out;
    // "\x81\x30\x81" can still begin a four-byte code, so it is held back and only "ok" is
    // written.
    decoder.decode(QByteArray("ok\x81\x30\x81"), out);
    QCOMPARE(out, QStringLiteral("ok"));
    QVERIFY(decoder.hasPending());
    decoder.flush(out);
    QCOMPARE(shown(out), QStringLiteral("ok<81><30><81>"));
    QVERIFY(!decoder.hasPending());
    // What follows starts afresh.
    decoder.decode(QByteArray("\x30"), out);
    QCOMPARE(shown(out), QStringLiteral("ok<81><30><81>0"));
}

void TestCharsetDecoder::bytesMapEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // The decoder built without an encoding maps each byte to the character with the same value,
    // all 256 of them, and holds nothing back.
    CharsetDecoder decoder;
    QString out;
    decoder.decode(all, out);
    QCOMPARE(out.size(), 256);
    for (int b = 0; b < 256; ++b)
        QCOMPARE(out[b].unicode(), char16_t(b));
    QVERIFY(!decoder.hasPending());
}

QTEST_GUILESS_MAIN(TestCharsetDecoder)
#include "tst_charset_decoder.moc"
