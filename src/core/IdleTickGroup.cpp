#include "core/IdleTickGroup.h"

#include <algorithm>

IdleTickGroup::~IdleTickGroup()
{
    stopTimer();
}

void IdleTickGroup::join (Member& member, int intervalMs)
{
    const juce::ScopedLock sl (lock);
    leave (member);
    const auto ticks = juce::jmax (1, (intervalMs + periodMs - 1) / periodMs);
    entries.push_back ({ &member, ticks, ticks });
    numEntries = (int) entries.size();
    if (! isTimerRunning())
        startTimer (periodMs);
}

void IdleTickGroup::leave (Member& member)
{
    const juce::ScopedLock sl (lock);
    std::erase_if (entries, [&member] (const Entry& e) { return e.member == &member; });
    numEntries = (int) entries.size();
    if (entries.empty())
        stopTimer();
}

void IdleTickGroup::clockFrame()
{
    if (numEntries.load (std::memory_order_relaxed) == 0)
        return;

    // A slow tick falls at the frame nearest to its time.
    const auto now = juce::Time::getMillisecondCounter();
    const auto frameMs = juce::jlimit (1u, (juce::uint32) periodMs, now - lastFrameMs);
    lastFrameMs = now;

    const auto slowTick = now - lastTickMs + frameMs / 2 >= (juce::uint32) periodMs;
    if (slowTick)
    {
        lastTickMs = now;
        tickMembers (true);
    }
    else if (anyWoken.exchange (false, std::memory_order_acq_rel))
    {
        tickMembers (false);
    }

    // The group's own timer stays quiet while the frames come: put off at
    // the first frame and at each of the frames' slow ticks, it is never
    // due. Once they stop (the window closed or hidden) it ticks again.
    if (slowTick || getTimerInterval() == periodMs)
    {
        const juce::ScopedLock sl (lock);
        if (! entries.empty())
            startTimer (2 * periodMs);
    }
}

void IdleTickGroup::timerCallback()
{
    lastTickMs = juce::Time::getMillisecondCounter();
    tickMembers (true);

    const juce::ScopedLock sl (lock);
    if (entries.empty())
        stopTimer();
    else if (getTimerInterval() != periodMs)
        startTimer (periodMs);
}

void IdleTickGroup::tickMembers (bool slowTick)
{
    if (slowTick)
        anyWoken = false; // every member's mark is looked at below
    std::vector<Member*> due; // allocates only when a member is due
    {
        const juce::ScopedLock sl (lock);
        for (auto& e : entries)
        {
            const auto slowTickDue = slowTick && --e.ticksToGo <= 0;
            if (slowTickDue || e.member->isWoken())
            {
                e.ticksToGo = e.ticksPerTick;
                due.push_back (e.member);
            }
        }
    }

    // As JUCE calls timers: each member is looked up again under the lock
    // (an earlier one's tick, or another thread, may have made it leave) and
    // ticked outside it.
    for (auto* member : due)
    {
        const juce::ScopedLock sl (lock);
        if (std::none_of (entries.begin(), entries.end(), [member] (const Entry& e) { return e.member == member; }))
            continue;

        const juce::ScopedUnlock ul (lock);
        member->idleTick();
    }
}
