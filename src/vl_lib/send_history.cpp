#include "vl_lib/send_history.h"

#include <algorithm>

void SendHistory::add(const QString &text)
{
    if (m_index < 0 || m_index >= m_entries.size()) {
        m_entries.append(text);
    } else {
        if (text == m_entries.at(m_index))
            m_entries.removeAt(m_index);
        m_entries.append(text);
        m_index = -1;
    }
    if (m_entries.size() > kMax)
        m_entries.removeFirst();
}

QString SendHistory::previous()
{
    m_index = m_index > 0 ? m_index - 1 : 0;
    return m_entries.value(m_index);
}

QString SendHistory::next()
{
    m_index = std::min<int>(m_index + 1, int(m_entries.size()) - 1);
    return m_index >= 0 ? m_entries.at(m_index) : QString();
}
