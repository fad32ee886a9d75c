#pragma once

#include "ui/recv_lines.h"
#include "ui/selection_bytes.h"
#include "vl_lib/text/text_style.h"

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <optional>

// The receive view's text controller: the text, its selection, its lines and rows, and the
// search with its highlighted matches.
//
// Text arrives at the end and is dropped at the head (appendText); only the change is
// processed: the new lines, and the matches in the new text (plus the few that a cut at
// the head can shift). Matches are non-overlapping, case-sensitive, exact occurrences of
// the search text, found left to right from the start of the text.
//
// Parts of the text may carry a style (colours and attributes of ANSI escape sequences, the
// marks of invalid bytes and control symbols): spans kept with absolute offsets, dropped with
// the head, cleared with the text. An append may first take back characters at the end
// (retract: a device erasing or rewriting its last line); spans, lines and matches follow.
//
// Setting the search text starts a search, or steps to the next match when the text is the
// same, wrapping to the first; the current match is then announced on the bus (show_search
// with its offset) for the panel to jump to. Public offsets count characters from the
// start of the current text; inside, offsets are absolute (see RecvLines).
class MyTextControll {
public:
    static constexpr QRgb kOtherMatch = 0xFFFF9800;
    static constexpr QRgb kCurrentMatch = 0xFF448AFF;

    const QString &text() const { return m_text; }
    // Replaces the whole text (the selection collapses at its start), with the styles of its
    // parts (offsets into text, sorted, not overlapping).
    void setText(const QString &text, const QList<StyleSpan> &spans = {});
    // Appends text, then drops the head beyond maxChars (when maxChars > 0).
    void appendText(QStringView added, qsizetype maxChars = 0);
    // Takes back the last retract characters, appends text with the styles of its parts
    // (offsets into added), then drops the head beyond maxChars (when maxChars > 0).
    void appendStyled(QStringView added, const QList<StyleSpan> &spans, qsizetype maxChars = 0,
                      qsizetype retract = 0);

    // Styles, with absolute offsets (toLocal turns them into offsets into text()).
    const QList<StyleSpan> &spans() const { return m_spans; }
    // The spans that touch [from, to) (offsets into text()) as an index range [first, last).
    std::pair<qsizetype, qsizetype> spansIn(qsizetype from, qsizetype to) const;

    // Where the device's cursor stands: characters back from the end of the text (keyboard
    // mode draws it there).
    qsizetype caretBack() const { return m_caretBack; }
    void setCaretBack(qsizetype back) { m_caretBack = std::max<qsizetype>(back, 0); }

    // Selection (offsets into text(), clamped).
    void setCursor(qsizetype offset);
    void setSelection(qsizetype base, qsizetype extent);
    qsizetype selectionBase() const { return toLocal(m_selBase); }
    qsizetype selectionExtent() const { return toLocal(m_selExtent); }
    bool hasSelection() const { return selectionBase() != selectionExtent(); }
    QString selectedText() const;
    // The received bytes the selection shows, the text read as format says (SelectionBytes).
    QByteArray selectedBytes(SelectionBytes::Format format) const;

    // Search.
    const std::optional<QString> &searchStr() const { return m_searchStr; }
    void setSearchStr(const std::optional<QString> &search);
    int searchIdx() const { return _searchIdx; }
    // Start offsets of the matches, in text order.
    QList<qsizetype> searchPositions() const;
    qsizetype matchCount() const { return m_matches.size(); }
    bool scrollPending = false;

    // For drawing: the matches that touch [from, to) (offsets into text()) as an index
    // range [first, last), each match's start, and its colour.
    std::pair<qsizetype, qsizetype> matchesIn(qsizetype from, qsizetype to) const;
    qsizetype matchStart(qsizetype index) const { return toLocal(m_matches.at(index)); }
    qsizetype matchLength() const { return m_searchStr ? m_searchStr->size() : 0; }
    QRgb matchColor(qsizetype index) const;

    // The panel takes the announced offset back when the show_search event reaches it: the
    // match's offset now (the head may have been dropped since), or none when the event
    // was not this controller's or the match is gone.
    std::optional<qsizetype> takeAnnounced(qsizetype offset);

    // Lines and rows; absolute offsets convert with base().
    const RecvLines &lines() const { return m_lines; }
    RecvLines &lines() { return m_lines; }
    qint64 base() const { return m_base; }
    qint64 toAbsolute(qsizetype offset) const { return m_base + offset; }
    qsizetype toLocal(qint64 absolute) const;

private:
    void dropHead(qsizetype n);
    void takeBack(qsizetype n);
    void addSpans(qint64 at, const QList<StyleSpan> &spans);
    void rescan();
    void scanFrom(qint64 from);
    void resyncAfterCut(bool cutMatch);
    qint64 find(qint64 from) const;
    void announce();
    bool searching() const { return m_searchStr && !m_searchStr->isEmpty(); }

    QString m_text;
    qint64 m_base = 0;
    qint64 m_selBase = 0;
    qint64 m_selExtent = 0;
    RecvLines m_lines;
    QList<StyleSpan> m_spans;
    qsizetype m_caretBack = 0;

    std::optional<QString> m_searchStr;
    int _searchIdx = 0;
    // Absolute starts of the matches, and where the left-to-right scan resumes.
    QList<qint64> m_matches;
    qint64 m_scanFrom = 0;
    // The last announcement: the offset sent and the match's absolute start.
    std::optional<std::pair<qsizetype, qint64>> m_announced;
};
