#pragma once

#include <juce_events/juce_events.h>

#include <vector>

/** Lines up the slow ticks of idle timers, so that an idle plug-in wakes the
    message thread once for all of them rather than once for each.

    JUCE calls every timer that is due in one message, and two timers of the
    same period that were started in the same message stay due together. A
    timer that joins is restarted with its period at this group's next tick,
    inside the group's own message: from there on it ticks with the group and
    with every other member whose period is a multiple of the group's.

    One group serves the whole process (a SharedResourcePointer). Joining
    happens on the message thread; leaving on any thread (hosts build and
    destroy plug-ins on threads of their own), and a timer that has left is
    never touched again. */
class IdleTickGroup : private juce::Timer
{
public:
    IdleTickGroup() = default;
    ~IdleTickGroup() override;

    /** Restarts the timer with intervalMs at the group's next tick. */
    void join (juce::Timer& timer, int intervalMs);

    /** The group leaves the timer alone from now on. Any thread. */
    void leave (juce::Timer& timer);

    static constexpr int periodMs = 50;

private:
    struct Member
    {
        juce::Timer* timer;
        int intervalMs;
        bool inStep;
    };

    juce::CriticalSection lock;
    std::vector<Member> members;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (IdleTickGroup)
};
