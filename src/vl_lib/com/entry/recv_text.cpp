#include "vl_lib/com/entry/recv_text.h"

void RecvText::setChangedHandler(std::function<void()> changed)
{
    std::lock_guard lock(m_mutex);
    m_changed = std::move(changed);
}

void RecvText::appendLocked(const QString &text)
{
    m_text.append(text);
    m_appended += text.size();
    // Dropping the head only moves the start of the text; the storage is compacted when an
    // append needs room.
    if (m_text.size() > kMaxChars)
        m_text.remove(0, m_text.size() - kMaxChars);
}

void RecvText::append(const QString &text)
{
    if (text.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        appendLocked(text);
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
        appendLocked(line);
    }
    changedAfterAppend();
}

void RecvText::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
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

RecvText::Delta RecvText::take(qint64 appended, quint64 clears)
{
    // Cleared first: whatever is appended after this read announces itself again.
    m_announced = false;
    std::lock_guard lock(m_mutex);
    Delta delta;
    delta.appended = m_appended;
    delta.clears = m_clears;
    delta.size = m_text.size();
    const qint64 added = m_appended - appended;
    if (clears != m_clears || added > m_text.size() || added < 0) {
        delta.whole = true;
        delta.text = m_text;
    } else if (added > 0) {
        delta.text = m_text.last(added);
    }
    return delta;
}

RecvText::Delta RecvText::takeWhole()
{
    m_announced = false;
    std::lock_guard lock(m_mutex);
    return Delta{true, m_text, m_appended, m_clears, m_text.size()};
}

QString RecvText::text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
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
