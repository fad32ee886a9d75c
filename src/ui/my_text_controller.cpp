#include "ui/my_text_controller.h"

#include "vl_lib/m_event.h"
#include "vl_lib/mlog.h"

#include <algorithm>

void MyTextControll::setText(const QString &text)
{
    m_text = text;
    m_base = 0;
    m_selBase = m_selExtent = 0;
    m_announced.reset();
    m_lines.reset(m_text, m_base);
    rescan();
    announce();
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
