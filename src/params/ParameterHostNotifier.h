#pragma once

#include "core/IdlingTimer.h"

class MidiParam;

/** The message-thread timer that tells hosts about parameter changes made on
    any thread. Parameters register while they live; other threads only set
    flags on them, and this timer delivers them every 10 ms while changes
    come. Once nothing has come for a while it looks only every 50 ms, until
    a parameter marks a change: one marked on the message thread (a gesture
    of the user's) brings the 10 ms ticks back at once, one marked elsewhere
    at the next look. */
class ParameterHostNotifier : private IdlingTimer
{
public:
    ParameterHostNotifier();
    ~ParameterHostNotifier() override;

    void add (MidiParam* p);
    void remove (MidiParam* p);

    /** Delivers everything pending now (message thread); also run by the timer. */
    void deliver();

    /** A parameter marked a change for the host. Any thread, lock-free off the message thread. */
    using IdlingTimer::wake;
    using IdlingTimer::getCurrentIntervalMs;
    using IdlingTimer::isIdling;

    static constexpr int intervalMs = 10, idleIntervalMs = 50, idleAfterMs = 500;

private:
    juce::CriticalSection lock;
    juce::Array<MidiParam*> params;

    // Work is what the parameters mark (wake): a deferred gesture marks its
    // end, and the quick ticks last well beyond the 100 ms it waits.
    bool tick() override
    {
        deliver();
        return false;
    }
};
