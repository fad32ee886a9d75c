#pragma once

#include "ui/recv_lines.h"
#include "ui/selection_bytes.h"

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

// The receive view's text controller: the text, its selection, its lines and rows, and the
// search with its highlighted matches.
//
// Text arrives at the end and is dropped at the head (appendText); only the change is
// processed: the new lines, and the matches in the new text (plus the few that a cut at
// the head can shift). Matches are non-overlapping, case-sensitive, exact occurrences of
// the search text, found left to right from the start of the text.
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
    // Replaces the whole text (the selection collapses at its start).
    void setText(const QString &text);
    // Appends text, then drops the head beyond maxChars (when maxChars > 0).
    void appendText(QStringView added, qsizetype maxChars = 0);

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

    std::optional<QString> m_searchStr;
    int _searchIdx = 0;
    // Absolute starts of the matches, and where the left-to-right scan resumes.
    QList<qint64> m_matches;
    qint64 m_scanFrom = 0;
    // The last announcement: the offset sent and the match's absolute start.
    std::optional<std::pair<qsizetype, qint64>> m_announced;
};
