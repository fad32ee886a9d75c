// The display text shared by a port's thread and the window: styles kept with absolute
// offsets, dropped with the head and cleared with the text; live appends that take back the
// end of what they added (never a note or an echo in between); and readers that follow all
// of it from their marks, however the reads fall between the changes.

#include "vl_lib/com/entry/recv_text.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

TextStyle red()
{
    TextStyle style;
    style.fg = TextStyle::indexed(1);
    return style;
}

TextStyle bold()
{
    TextStyle style;
    style.set(TextStyle::Bold, true);
    return style;
}

// What a reader holds, kept as the window's view keeps it.
struct Reader {
    QString text;
    QList<StyleSpan> spans; // offsets into text
    RecvText::Mark mark;
    int wholeTakes = 0;

    void take(RecvText &shared)
    {
        const RecvText::Delta delta = shared.take(mark);
        mark = delta.mark();
        if (delta.whole) {
            ++wholeTakes;
            text = delta.text;
            spans = delta.spans;
            return;
        }
        QVERIFY(delta.retract <= text.size());
        text.chop(delta.retract);
        while (!spans.isEmpty() && spans.last().start >= text.size())
            spans.removeLast();
        if (!spans.isEmpty() && spans.last().end > text.size())
            spans.last().end = text.size();
        for (const StyleSpan &span : delta.spans) {
            const StyleSpan moved{span.start + text.size(), span.end + text.size(), span.style};
            if (!spans.isEmpty() && spans.last().end == moved.start &&
                spans.last().style == moved.style)
                spans.last().end = moved.end;
            else
                spans.append(moved);
        }
        text += delta.text;
        const qsizetype drop = text.size() - delta.size;
        QVERIFY(drop >= 0);
        text.remove(0, drop);
        QList<StyleSpan> kept;
        for (StyleSpan span : std::as_const(spans)) {
            span.start = std::max<qint64>(span.start - drop, 0);
            span.end -= drop;
            if (span.end > span.start)
                kept.append(span);
        }
        spans = kept;
    }
};

// The shared text's spans as offsets into its text.
QList<StyleSpan> localSpans(const RecvText &shared)
{
    const qint64 start = shared.end() - shared.text().size();
    QList<StyleSpan> spans;
    for (const StyleSpan &span : shared.spans())
        spans.append(StyleSpan{span.start - start, span.end - start, span.style});
    return spans;
}

} // namespace

class TestRecvText : public QObject {
    Q_OBJECT

private slots:
    void spansKeepAbsoluteOffsets();
    void spansDroppedWithTheHead();
    void liveAppendTakesBackOnlyItsOwn();
    void readerFollowsTakeBacks();
    void readerFarBehindTakesWhole();
    void readersFollowAnyMix();
};

void TestRecvText::spansKeepAbsoluteOffsets()
{
    RecvText text;
    text.append(QStringLiteral("ab"), {StyleSpan{1, 2, red()}});
    text.appendLive(0, QStringLiteral("cde"), {StyleSpan{0, 1, red()}, StyleSpan{2, 3, bold()}});
    // A run that goes on across appends is one span.
    QCOMPARE(text.spans(), (QList<StyleSpan>{{1, 3, red()}, {4, 5, bold()}}));
    const RecvText::Delta whole = text.takeWhole();
    QCOMPARE(whole.text, QStringLiteral("abcde"));
    QCOMPARE(whole.spans, text.spans());
    text.clear();
    QVERIFY(text.spans().isEmpty());
    text.append(QStringLiteral("x"), {StyleSpan{0, 1, bold()}});
    QCOMPARE(text.spans(), (QList<StyleSpan>{{5, 6, bold()}}));
}

void TestRecvText::spansDroppedWithTheHead()
{
    RecvText text;
    // One styled character in two: as many spans as the text can hold, and no more.
    const QString chunk(1000, u'x');
    QList<StyleSpan> spans;
    for (qsizetype i = 0; i < chunk.size(); i += 2)
        spans.append(StyleSpan{i, i + 1, red()});
    const qsizetype rounds = 3 * RecvText::kMaxChars / chunk.size();
    for (qsizetype i = 0; i < rounds; ++i)
        text.appendLive(0, chunk, spans);
    QCOMPARE(text.text().size(), RecvText::kMaxChars);
    const QList<StyleSpan> kept = localSpans(text);
    QCOMPARE(kept.size(), RecvText::kMaxChars / 2);
    QVERIFY(kept.first().start >= 0);
    QCOMPARE(kept.last().end, RecvText::kMaxChars - 1);
    // A span that straddles the head is cut at it.
    text.append(QStringLiteral("ab"), {StyleSpan{0, 2, bold()}});
    text.append(QString(RecvText::kMaxChars - 1, u'y'));
    QCOMPARE(localSpans(text), (QList<StyleSpan>{{0, 1, bold()}}));
}

void TestRecvText::liveAppendTakesBackOnlyItsOwn()
{
    RecvText text;
    text.appendLive(0, QStringLiteral("10%"), {});
    text.appendLive(3, QStringLiteral("20%"), {});
    QCOMPARE(text.text(), QStringLiteral("20%"));
    // A note between: the next take-back stops at it.
    text.appendNote(QStringLiteral("n"));
    text.appendLive(5, QStringLiteral("ok"), {});
    QCOMPARE(text.text(), QStringLiteral("20%\n*** n ***\nok"));
    text.appendLive(5, {}, {});
    QCOMPARE(text.text(), QStringLiteral("20%\n*** n ***\n"));
    text.append(QStringLiteral("[SEND:]x\n"));
    text.appendLive(1, QStringLiteral("y"), {});
    QCOMPARE(text.text(), QStringLiteral("20%\n*** n ***\n[SEND:]x\ny"));
    // The device's cursor is kept within the live text.
    text.appendLive(0, QStringLiteral("z"), {}, 5);
    QCOMPARE(text.takeWhole().cursorBack, 2);
}

void TestRecvText::readerFollowsTakeBacks()
{
    RecvText text;
    Reader reader;
    text.appendLive(0, QStringLiteral("abc"), {StyleSpan{0, 3, red()}});
    reader.take(text);
    // Take-backs only, read twice: the second read has nothing to do.
    text.appendLive(1, {}, {});
    reader.take(text);
    QCOMPARE(reader.text, QStringLiteral("ab"));
    reader.take(text);
    QCOMPARE(reader.text, QStringLiteral("ab"));
    // Several take-backs and appends between two reads: back to the lowest point.
    text.appendLive(2, QStringLiteral("xyz"), {});
    text.appendLive(1, QStringLiteral("!"), {StyleSpan{0, 1, bold()}});
    text.appendLive(0, QStringLiteral("."), {});
    reader.take(text);
    QCOMPARE(reader.text, text.text());
    QCOMPARE(reader.text, QStringLiteral("xy!."));
    QCOMPARE(reader.spans, localSpans(text));
    QCOMPARE(reader.wholeTakes, 0);
}

void TestRecvText::readerFarBehindTakesWhole()
{
    RecvText text;
    Reader reader;
    text.appendLive(0, QStringLiteral("a"), {});
    reader.take(text);
    for (qsizetype i = 0; i <= RecvText::kMaxRetracts; ++i)
        text.appendLive(1, QString::number(i % 10), {});
    reader.take(text);
    QCOMPARE(reader.wholeTakes, 1);
    QCOMPARE(reader.text, text.text());
}

void TestRecvText::readersFollowAnyMix()
{
    // Random appends, take-backs, notes and clears, and two readers reading at random
    // moments: each always holds what the shared text holds, styles included.
    QRandomGenerator random(26);
    RecvText text;
    Reader often, seldom;
    int clears = 0;
    const TextStyle styles[] = {red(), bold()};
    for (int step = 0; step < 20000; ++step) {
        const int what = random.bounded(100);
        const QString piece = QString(random.bounded(1, 40), QChar(u'a' + random.bounded(26)));
        QList<StyleSpan> spans;
        if (random.bounded(2) != 0)
            spans.append(
                StyleSpan{0, random.bounded(1, int(piece.size()) + 1), styles[random.bounded(2)]});
        if (what < 60) {
            text.appendLive(random.bounded(30), random.bounded(4) ? piece : QString(), spans);
        } else if (what < 90) {
            text.append(piece + u'\n', spans);
        } else if (what < 99) {
            text.appendNote(piece);
        } else {
            ++clears;
            text.clear();
        }
        for (auto [reader, odds] : {std::pair{&often, 3}, std::pair{&seldom, 40}}) {
            if (random.bounded(odds) != 0)
                continue;
            reader->take(text);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(reader->text, text.text());
        }
    }
    for (Reader *reader : {&often, &seldom}) {
        reader->take(text);
        QCOMPARE(reader->text, text.text());
        QCOMPARE(reader->spans, localSpans(text));
    }
    // Only a clear made a reader take the whole text.
    QVERIFY2(often.wholeTakes <= clears + 1, qPrintable(QString::number(often.wholeTakes)));
}

QTEST_GUILESS_MAIN(TestRecvText)
#include "tst_recv_text.moc"
