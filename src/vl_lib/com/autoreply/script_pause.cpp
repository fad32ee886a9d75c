#include "vl_lib/com/autoreply/script_pause.h"

bool ScriptPause::isPaused() const
{
    return m_until && now() < *m_until;
}

bool ScriptPause::stopped()
{
    if (!m_enabled || ++m_stops < kStopsInARow)
        return false;
    m_until = now() + kPause;
    return true;
}

void ScriptPause::ran()
{
    m_stops = 0;
    m_until.reset();
}
