#include "vl_lib/com/entry/recv_text.h"

#include <algorithm>

void RecvText::setChangedHandler(std::function<void()> changed)
{
    std::lock_guard lock(m_mutex);
    m_changed = std::move(changed);
}

void RecvText::appendLocked(const QString &text, const QList<StyleSpan> &spans)
{
    const qint64 at = m_end;
    for (const StyleSpan &span : spans) {
        const qint64 start = at + std::max<qint64>(span.start, 0);
        const qint64 end = at + std::min<qint64>(span.end, text.size());
        if (end <= start)
            continue;
        // A style run that the previous append ended goes on.
        if (!m_spans.isEmpty() && m_spans.last().end == start && m_spans.last().style == span.style)
            m_spans.last().end = end;
        else
            m_spans.append(StyleSpan{start, end, span.style});
    }
    m_text.append(text);
    m_appended += text.size();
    m_end += text.size();
    dropHeadLocked();
}

void RecvText::dropHeadLocked()
{
    // Dropping the head only moves the start of the text (and of the spans); the storage is
    // compacted when an append needs room.
    if (m_text.size() <= kMaxChars)
        return;
    m_text.remove(0, m_text.size() - kMaxChars);
    m_live = std::min(m_live, m_text.size());
    const qint64 start = m_end - m_text.size();
    qsizetype gone = 0;
    while (gone < m_spans.size() && m_spans.at(gone).end <= start)
        ++gone;
    m_spans.remove(0, gone);
    if (!m_spans.isEmpty() && m_spans.first().start < start)
        m_spans.first().start = start;
}

void RecvText::retractLocked(qsizetype n)
{
    n = std::min({n, m_live, m_text.size()});
    if (n <= 0)
        return;
    m_text.chop(n);
    m_live -= n;
    m_end -= n;
    m_retracted += n;
    while (!m_spans.isEmpty() && m_spans.last().start >= m_end)
        m_spans.removeLast();
    if (!m_spans.isEmpty() && m_spans.last().end > m_end)
        m_spans.last().end = m_end;
    m_retractLog.push_back(Retract{++m_retracts, m_end, m_retracted});
    if (qsizetype(m_retractLog.size()) > kMaxRetracts)
        m_retractLog.pop_front();
}

void RecvText::append(const QString &text, const QList<StyleSpan> &spans)
{
    if (text.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        appendLocked(text, spans);
        m_live = 0;
        m_cursorBack = 0;
    }
    changedAfterAppend();
}

void RecvText::appendLive(qsizetype retract, const QString &text, const QList<StyleSpan> &spans,
                          qsizetype cursorBack)
{
    {
        std::lock_guard lock(m_mutex);
        const qint64 retractsBefore = m_retracts;
        const qsizetype cursorBefore = m_cursorBack;
        retractLocked(retract);
        appendLocked(text, spans);
        m_live = std::min(m_live + text.size(), m_text.size());
        m_cursorBack = std::min(cursorBack, m_live);
        if (text.isEmpty() && m_retracts == retractsBefore && m_cursorBack == cursorBefore)
            return;
    }
    changedAfterAppend();
}

void RecvText::appendNote(const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        QString line;
        if (!m_text.isEmpty() && !m_text.endsWith(u'\n'))
            line += u'\n';
        line += QStringLiteral("*** ") + text + QStringLiteral(" ***\n");
        appendLocked(line, {});
        m_live = 0;
        m_cursorBack = 0;
    }
    changedAfterAppend();
}

void RecvText::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
        m_spans.clear();
        m_live = 0;
        m_cursorBack = 0;
        ++m_clears;
    }
    changedAfterAppend();
}

void RecvText::changedAfterAppend()
{
    if (m_announced.exchange(true))
        return;
    std::function<void()> changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_changed;
    }
    if (changed)
        changed();
}

QList<StyleSpan> RecvText::spansFrom(qint64 from) const
{
    // The spans of the text from the absolute offset from on, with offsets from there.
    auto first = std::lower_bound(m_spans.begin(), m_spans.end(), from,
                                  [](const StyleSpan &span, qint64 at) { return span.end <= at; });
    QList<StyleSpan> spans;
    spans.reserve(m_spans.end() - first);
    for (auto it = first; it != m_spans.end(); ++it)
        spans.append(StyleSpan{std::max(it->start, from) - from, it->end - from, it->style});
    return spans;
}

RecvText::Delta RecvText::wholeLocked() const
{
    Delta delta;
    delta.whole = true;
    delta.text = copied();
    delta.spans = spansFrom(m_end - m_text.size());
    delta.appended = m_appended;
    delta.clears = m_clears;
    delta.retracts = m_retracts;
    delta.size = m_text.size();
    delta.cursorBack = m_cursorBack;
    return delta;
}

RecvText::Delta RecvText::take(const Mark &mark)
{
    // Cleared first: whatever is appended after this read announces itself again.
    m_announced = false;
    std::lock_guard lock(m_mutex);
    if (mark.clears != m_clears || mark.appended > m_appended || mark.retracts > m_retracts)
        return wholeLocked();
    // Where the reader's text ended, and the lowest the end has been since.
    qint64 readerEnd = mark.appended - m_retracted;
    qint64 low = m_end;
    if (mark.retracts < m_retracts) {
        const qint64 first = m_retractLog.front().number;
        // The reader's own take-back must still be in the log (or be none at all).
        if (mark.retracts == 0 ? first != 1 : mark.retracts < first)
            return wholeLocked();
        readerEnd = mark.appended -
                    (mark.retracts == 0 ? 0 : m_retractLog[mark.retracts - first].totalAfter);
        for (auto it = m_retractLog.begin() + (mark.retracts + 1 - first); it != m_retractLog.end();
             ++it)
            low = std::min(low, it->endAfter);
    }
    low = std::min(low, readerEnd);
    const qint64 start = m_end - m_text.size();
    if (low < start)
        return wholeLocked();
    Delta delta;
    delta.retract = readerEnd - low;
    delta.appended = m_appended;
    delta.clears = m_clears;
    delta.retracts = m_retracts;
    delta.size = m_text.size();
    delta.cursorBack = m_cursorBack;
    if (m_end > low) {
        delta.text = m_text.last(m_end - low);
        delta.spans = spansFrom(low);
    }
    return delta;
}

RecvText::Delta RecvText::takeWhole()
{
    m_announced = false;
    std::lock_guard lock(m_mutex);
    return wholeLocked();
}

QString RecvText::text() const
{
    std::lock_guard lock(m_mutex);
    return copied();
}

QString RecvText::copied() const
{
    // A copy of its own, not a shared one: the port's thread goes on appending to m_text in
    // place, and a shared buffer would tie the two threads to one reference count.
    return QString(m_text.constData(), m_text.size());
}

QList<StyleSpan> RecvText::spans() const
{
    std::lock_guard lock(m_mutex);
    return m_spans;
}

qint64 RecvText::end() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}

qint64 RecvText::appended() const
{
    std::lock_guard lock(m_mutex);
    return m_appended;
}

quint64 RecvText::clears() const
{
    std::lock_guard lock(m_mutex);
    return m_clears;
}

RecvText::Mark RecvText::mark() const
{
    std::lock_guard lock(m_mutex);
    return {m_appended, m_clears, m_retracts};
}
