#include "core/IdlingTimer.h"

#include "core/TimedMessageLock.h"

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

bool IdlingTimer::stopWhileGoing (int lockWaitMs, int tickWaitMs)
{
    // A tick that is running now sees the flag and does no further work.
    running = false;

    const TimedMessageLock held (lockWaitMs);
    if (! held.isLocked())
        waitForRunningTick (tickWaitMs);

    stop();
    return held.isLocked();
}

int IdlingTimer::getCurrentIntervalMs() const noexcept
{
    if (inGroup)
        return idleIntervalMs;
    return getTimerInterval();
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
    // for the group to see it.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        group->markWoken();
        return;
    }

    if (running && inGroup)
    {
        leaveGroup();
        lastWorkMs = juce::Time::getMillisecondCounter();
        startTimer (busyIntervalMs);
    }
}

void IdlingTimer::waitForRunningTick (int timeoutMs) const
{
    // On the message thread no other tick can be running.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto start = juce::Time::getMillisecondCounter();
    while (ticking.load() && juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        juce::Thread::sleep (1);
}

void IdlingTimer::onTick()
{
    // A stop on another thread either comes first, and the tick does
    // nothing, or sees it running. Nothing here touches the timer after the
    // flag goes down: its owner may go at once.
    ticking = true;
    if (running)
        runTick();
    ticking = false;
}

void IdlingTimer::runTick()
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

    // The slow ticks come from the group, with the other idle timers'.
    if (! inGroup.exchange (true))
    {
        stopTimer();
        group->join (*this, idleIntervalMs);

        // Stopped meanwhile on another thread: the stop's leave may have
        // come before this join.
        if (! running)
            leaveGroup();
    }
}
