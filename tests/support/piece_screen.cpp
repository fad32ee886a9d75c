#include "support/piece_screen.h"

#include <QStringList>

void PieceScreen::take(const DisplayPiece &piece)
{
    const qsizetype keep = std::max<qsizetype>(0, m_text.size() - piece.retract);
    m_text.truncate(keep);
    while (!m_spans.isEmpty() && m_spans.last().start >= keep)
        m_spans.removeLast();
    if (!m_spans.isEmpty() && m_spans.last().end > keep)
        m_spans.last().end = keep;
    const qsizetype at = m_text.size();
    m_text += piece.text;
    for (const StyleSpan &span : piece.spans) {
        // Pieces split a style run where frames split it: joined again here.
        if (!m_spans.isEmpty() && m_spans.last().end == at + span.start &&
            m_spans.last().style == span.style)
            m_spans.last().end = at + span.end;
        else
            m_spans.append(StyleSpan{at + span.start, at + span.end, span.style});
    }
    m_file += piece.fileText;
    m_cursorBack = piece.cursorBack;
}

TextStyle PieceScreen::styleAt(qsizetype at) const
{
    for (const StyleSpan &span : m_spans) {
        if (span.start <= at && at < span.end)
            return span.style;
    }
    return TextStyle();
}

QString PieceScreen::describe(const TextStyle &style)
{
    auto colour = [](quint32 c) {
        if (c & TextStyle::kRgb)
            return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        return QStringLiteral("i%1").arg(c & 0xFF);
    };
    QStringList parts;
    if (style.fg)
        parts << QStringLiteral("fg=") + colour(style.fg);
    if (style.bg)
        parts << QStringLiteral("bg=") + colour(style.bg);
    const std::pair<TextStyle::Attr, const char *> names[] = {
        {TextStyle::Bold, "bold"},       {TextStyle::Dim, "dim"},
        {TextStyle::Italic, "italic"},   {TextStyle::Underline, "underline"},
        {TextStyle::Inverse, "inverse"}, {TextStyle::Invalid, "invalid"},
        {TextStyle::Control, "control"},
    };
    for (const auto &[attr, name] : names) {
        if (style.has(attr))
            parts << QLatin1String(name);
    }
    return parts.join(u' ');
}

QString PieceScreen::describeSpans() const
{
    QStringList out;
    for (const StyleSpan &span : m_spans)
        out << QStringLiteral("%1-%2 %3").arg(span.start).arg(span.end).arg(describe(span.style));
    return out.join(QStringLiteral(", "));
}
