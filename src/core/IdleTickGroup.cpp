#include "core/IdleTickGroup.h"

#include <algorithm>

IdleTickGroup::~IdleTickGroup()
{
    stopTimer();
}

void IdleTickGroup::join (juce::Timer& timer, int intervalMs)
{
    const juce::ScopedLock sl (lock);
    leave (timer);
    members.push_back ({ &timer, intervalMs, false });
    if (! isTimerRunning())
        startTimer (periodMs);
}

void IdleTickGroup::leave (juce::Timer& timer)
{
    const juce::ScopedLock sl (lock);
    std::erase_if (members, [&timer] (const Member& m) { return m.timer == &timer; });
    if (members.empty())
        stopTimer();
}

void IdleTickGroup::timerCallback()
{
    // Restarting only sets the timer's countdown: no member's work runs here,
    // so a host thread that waits for the lock to leave waits only briefly.
    const juce::ScopedLock sl (lock);
    for (auto& m : members)
    {
        if (! m.inStep)
        {
            m.timer->startTimer (m.intervalMs);
            m.inStep = true;
        }
    }
}
