#include "core/IdlingTimer.h"

IdlingTimer::IdlingTimer (int busyMs, int idleMs, int idleAfterMs) noexcept
    : busyIntervalMs (busyMs), idleIntervalMs (idleMs), idleAfter (idleAfterMs)
{
}

IdlingTimer::~IdlingTimer()
{
    stopTimer();
}

void IdlingTimer::start()
{
    running = true;
    lastWorkMs = juce::Time::getMillisecondCounter();
    startTimer (busyIntervalMs);
}

void IdlingTimer::stop()
{
    running = false;
    stopTimer();
}

void IdlingTimer::wake() noexcept
{
    woken.store (true, std::memory_order_release);

    // Only the message thread may restart the timer: elsewhere the flag waits
    // for the next tick.
    if (juce::MessageManager::existsAndIsCurrentThread() && running && getTimerInterval() != busyIntervalMs)
    {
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

    const auto wanted = now - lastWorkMs >= (juce::uint32) idleAfter ? idleIntervalMs : busyIntervalMs;
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}
