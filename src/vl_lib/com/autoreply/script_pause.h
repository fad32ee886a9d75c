#pragma once

#include <chrono>
#include <functional>
#include <optional>

// Keeps a runaway script rule from holding the window frame after frame: after
// kStopsInARow runs in a row stopped by the time or memory limit, the rule is paused for
// kPause and then tried again. A stop on that try pauses it again at once; any run that ends
// otherwise ends the row.
class ScriptPause {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    static constexpr int kStopsInARow = 2;
    static constexpr std::chrono::seconds kPause{10};

    // steady_clock::now when empty.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Off, a rule is never paused: a test run tries every frame (the default is on).
    void setEnabled(bool on)
    {
        m_enabled = on;
        if (!on)
            ran();
    }

    bool isPaused() const;
    // A run was stopped by a limit; true when this stop begins a pause.
    bool stopped();
    // A run ended otherwise (a reply, no reply, a script error).
    void ran();
    // Forgets the row and any pause (the rule's script changed).
    void reset() { ran(); }

private:
    TimePoint now() const { return m_clock ? m_clock() : std::chrono::steady_clock::now(); }

    Clock m_clock;
    bool m_enabled = true;
    int m_stops = 0;
    std::optional<TimePoint> m_until;
};
