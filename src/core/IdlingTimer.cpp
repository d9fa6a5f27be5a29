#include "core/IdlingTimer.h"

IdlingTimer::IdlingTimer (int busyMs, int idleMs, int idleAfterMs)
    : busyIntervalMs (busyMs), idleIntervalMs (idleMs), idleAfter (idleAfterMs)
{
}

IdlingTimer::~IdlingTimer()
{
    stop();
}

void IdlingTimer::start()
{
    leaveGroup();
    running = true;
    lastWorkMs = juce::Time::getMillisecondCounter();
    startTimer (busyIntervalMs);
}

void IdlingTimer::stop()
{
    running = false;
    leaveGroup();
    stopTimer();
}

void IdlingTimer::leaveGroup()
{
    // Under the group's lock whatever the flag says: a stop on a host's
    // thread may meet a join on the message thread.
    inGroup = false;
    group->leave (*this);
}

void IdlingTimer::wake() noexcept
{
    woken.store (true, std::memory_order_release);

    // Only the message thread may restart the timer: elsewhere the flag waits
    // for the next tick.
    if (juce::MessageManager::existsAndIsCurrentThread() && running && getTimerInterval() != busyIntervalMs)
    {
        if (inGroup)
            leaveGroup();
        lastWorkMs = juce::Time::getMillisecondCounter();
        startTimer (busyIntervalMs);
    }
}

void IdlingTimer::timerCallback()
{
    const auto marked = woken.exchange (false, std::memory_order_acq_rel);
    const auto worked = tick();
    if (! running)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (marked || worked)
        lastWorkMs = now;

    if (now - lastWorkMs < (juce::uint32) idleAfter)
    {
        if (inGroup)
            leaveGroup();
        if (getTimerInterval() != busyIntervalMs)
            startTimer (busyIntervalMs);
        return;
    }

    if (getTimerInterval() != idleIntervalMs)
        startTimer (idleIntervalMs);

    // The slow ticks fall in with the other idle timers' from the group's
    // next tick on.
    if (! inGroup.exchange (true))
    {
        group->join (*this, idleIntervalMs);

        // Stopped meanwhile on another thread: the stop's leave may have
        // come before this join.
        if (! running)
            leaveGroup();
    }
}
