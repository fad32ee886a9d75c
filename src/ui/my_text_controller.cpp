#include "ui/my_text_controller.h"

#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"

#include <algorithm>

void MyTextControll::setText(const QString &text, const QList<StyleSpan> &spans)
{
    m_text = text;
    m_base = 0;
    m_selBase = m_selExtent = 0;
    m_caretBack = 0;
    m_announced.reset();
    m_lines.reset(m_text, m_base);
    m_spans.clear();
    addSpans(0, spans);
    rescan();
    announce();
}

void MyTextControll::appendStyled(QStringView added, const QList<StyleSpan> &spans,
                                  qsizetype maxChars, qsizetype retract)
{
    if (retract > 0)
        takeBack(retract);
    addSpans(m_base + m_text.size(), spans);
    if (!added.isEmpty()) {
        appendText(added, maxChars);
    } else if (retract > 0) {
        // Nothing new, but what was taken back may have held the current match.
        announce();
    }
}

void MyTextControll::addSpans(qint64 at, const QList<StyleSpan> &spans)
{
    for (const StyleSpan &span : spans) {
        if (span.end <= span.start)
            continue;
        const qint64 start = at + span.start;
        // A style run that the previous append ended goes on.
        if (!m_spans.isEmpty() && m_spans.last().end == start && m_spans.last().style == span.style)
            m_spans.last().end = at + span.end;
        else
            m_spans.append(StyleSpan{start, at + span.end, span.style});
    }
}

void MyTextControll::takeBack(qsizetype n)
{
    n = std::min(n, m_text.size());
    if (n <= 0)
        return;
    m_text.chop(n);
    const qint64 end = m_base + m_text.size();
    m_lines.truncate(end, m_text.endsWith(u'\r'));
    while (!m_spans.isEmpty() && m_spans.last().start >= end)
        m_spans.removeLast();
    if (!m_spans.isEmpty() && m_spans.last().end > end)
        m_spans.last().end = end;
    m_selBase = std::min(m_selBase, end);
    m_selExtent = std::min(m_selExtent, end);
    if (!searching())
        return;
    // Matches that reached into the taken text go; the scan resumes where one could start.
    while (!m_matches.isEmpty() && m_matches.last() + matchLength() > end)
        m_matches.removeLast();
    const qint64 lastEnd = m_matches.isEmpty() ? m_base : m_matches.last() + matchLength();
    m_scanFrom = std::min(m_scanFrom, std::max(lastEnd, end - matchLength() + 1));
    if (_searchIdx >= m_matches.size())
        _searchIdx = 0;
}

std::pair<qsizetype, qsizetype> MyTextControll::spansIn(qsizetype from, qsizetype to) const
{
    const qint64 a = toAbsolute(from);
    const qint64 b = toAbsolute(to);
    const auto first = std::lower_bound(m_spans.cbegin(), m_spans.cend(), a,
                                        [](const StyleSpan &s, qint64 at) { return s.end <= at; });
    const auto last = std::lower_bound(first, m_spans.cend(), b,
                                       [](const StyleSpan &s, qint64 at) { return s.start < at; });
    return {first - m_spans.cbegin(), last - m_spans.cbegin()};
}

void MyTextControll::appendText(QStringView added, qsizetype maxChars)
{
    if (added.isEmpty())
        return;
    m_text.append(added);
    m_lines.append(added);
    if (maxChars > 0 && m_text.size() > maxChars)
        dropHead(m_text.size() - maxChars);
    if (searching())
        scanFrom(m_scanFrom);
    announce();
}

void MyTextControll::dropHead(qsizetype n)
{
    // Removing at the front only moves the start of the string's data.
    m_text.remove(0, n);
    m_base += n;
    m_lines.dropHead(m_base);
    const auto keptSpan =
        std::lower_bound(m_spans.cbegin(), m_spans.cend(), m_base,
                         [](const StyleSpan &span, qint64 at) { return span.end <= at; });
    m_spans.remove(0, keptSpan - m_spans.cbegin());
    if (!searching())
        return;
    const auto kept = std::lower_bound(m_matches.cbegin(), m_matches.cend(), m_base);
    const bool cutMatch = kept != m_matches.cbegin() && *(kept - 1) + matchLength() > m_base;
    m_matches.remove(0, kept - m_matches.cbegin());
    if (m_scanFrom <= m_base) {
        m_matches.clear();
        m_scanFrom = m_base;
    } else {
        resyncAfterCut(cutMatch);
    }
}

void MyTextControll::resyncAfterCut(bool cutMatch)
{
    // A scan from the new start finds the same matches as before unless the cut went
    // through a match: then the characters left of it may now start matches of their own,
    // until the scan meets one of the known matches again.
    if (!cutMatch)
        return;
    const qint64 frontier = m_scanFrom;
    QList<qint64> fresh;
    qint64 pos = m_base;
    qsizetype known = 0;
    for (;;) {
        const qint64 p = find(pos);
        if (p < 0 || p >= frontier) {
            m_matches = fresh;
            m_scanFrom = pos;
            return;
        }
        while (known < m_matches.size() && m_matches.at(known) < p)
            ++known;
        if (known < m_matches.size() && m_matches.at(known) == p) {
            fresh.append(m_matches.mid(known));
            m_matches = fresh;
            return;
        }
        fresh.append(p);
        pos = p + matchLength();
    }
}

void MyTextControll::rescan()
{
    m_matches.clear();
    m_scanFrom = m_base;
    if (searching())
        scanFrom(m_base);
}

void MyTextControll::scanFrom(qint64 from)
{
    qint64 pos = std::max(from, m_base);
    for (qint64 p = find(pos); p >= 0; p = find(pos)) {
        m_matches.append(p);
        pos = p + matchLength();
    }
    // A match may still begin in the last characters once more text arrives.
    m_scanFrom = std::max(pos, m_base + m_text.size() - matchLength() + 1);
}

qint64 MyTextControll::find(qint64 from) const
{
    const qsizetype at = m_text.indexOf(*m_searchStr, from - m_base, Qt::CaseSensitive);
    return at < 0 ? -1 : m_base + at;
}

void MyTextControll::setSearchStr(const std::optional<QString> &search)
{
    if (search == m_searchStr) {
        ++_searchIdx;
        if (_searchIdx >= m_matches.size())
            _searchIdx = 0;
    } else {
        m_searchStr = search;
        _searchIdx = 0;
        rescan();
    }
    qCDebug(vlTrace).noquote() << "_searchIdx=" << _searchIdx;
    scrollPending = true;
    announce();
}

void MyTextControll::announce()
{
    // Without a search text nothing is styled and a pending jump stays pending.
    if (!searching())
        return;
    if (scrollPending && !m_matches.isEmpty()) {
        const qint64 at = m_matches.at(_searchIdx < m_matches.size() ? _searchIdx : 0);
        const qsizetype p = toLocal(at);
        qCDebug(vlTrace).noquote() << "show_search idx:" << p;
        m_announced = std::make_pair(p, at);
        MEvent::instance().eventBusSend(MEventType::show_search, int(p));
    }
    scrollPending = false;
}

std::optional<qsizetype> MyTextControll::takeAnnounced(qsizetype offset)
{
    if (!m_announced || m_announced->first != offset)
        return std::nullopt;
    const qint64 at = m_announced->second;
    m_announced.reset();
    if (at < m_base || at >= m_base + m_text.size())
        return std::nullopt;
    return toLocal(at);
}

QList<qsizetype> MyTextControll::searchPositions() const
{
    QList<qsizetype> positions;
    positions.reserve(m_matches.size());
    for (qint64 at : m_matches)
        positions.append(toLocal(at));
    return positions;
}

std::pair<qsizetype, qsizetype> MyTextControll::matchesIn(qsizetype from, qsizetype to) const
{
    if (m_matches.isEmpty() || matchLength() == 0)
        return {0, 0};
    // A match touches the range when it ends after from and starts before to.
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(),
                                        toAbsolute(from) - matchLength() + 1);
    const auto last = std::lower_bound(first, m_matches.cend(), toAbsolute(to));
    return {first - m_matches.cbegin(), last - m_matches.cbegin()};
}

QRgb MyTextControll::matchColor(qsizetype index) const
{
    return index == _searchIdx ? kCurrentMatch : kOtherMatch;
}

qsizetype MyTextControll::toLocal(qint64 absolute) const
{
    return qsizetype(std::clamp<qint64>(absolute - m_base, 0, m_text.size()));
}

void MyTextControll::setCursor(qsizetype offset)
{
    setSelection(offset, offset);
}

void MyTextControll::setSelection(qsizetype base, qsizetype extent)
{
    m_selBase = toAbsolute(std::clamp<qsizetype>(base, 0, m_text.size()));
    m_selExtent = toAbsolute(std::clamp<qsizetype>(extent, 0, m_text.size()));
}

QString MyTextControll::selectedText() const
{
    const qsizetype a = std::min(selectionBase(), selectionExtent());
    const qsizetype b = std::max(selectionBase(), selectionExtent());
    return m_text.mid(a, b - a);
}

QByteArray MyTextControll::selectedBytes(SelectionBytes::Format format) const
{
    return SelectionBytes::of(m_text, selectionBase(), selectionExtent(), format);
}
