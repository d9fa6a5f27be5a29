#pragma once

#include "core/IdleTickGroup.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** A message-thread poll that ticks often while it has work and seldom once
    it has had none for a while, so that an idle plug-in costs few wake-ups.

    The slow ticks of all idling timers fall in step (IdleTickGroup), so
    they wake the message thread together. Work marked on the message thread
    (wake) brings the quick ticks back at once. Other threads, the audio
    thread among them, cannot start a timer without locking: their wake is a
    flag that the next slow tick reads, and the ticks turn quick from there
    on. */
class IdlingTimer : private juce::Timer
{
public:
    /** busyMs: the tick while there is work; idleMs: the tick once there has
        been none for idleAfterMs. A timer with busyMs equal to idleMs ticks
        evenly and falls in step with the others after idleAfterMs. */
    IdlingTimer (int busyMs, int idleMs, int idleAfterMs);
    ~IdlingTimer() override;

    /** Starts ticking quickly. Any thread: a host may build its plug-in on
        a thread of its own. */
    void start();

    /** Stops ticking; a wake does not start it again. Any thread. */
    void stop();

    /** Marks work to do. Any thread; never locks off the message thread. */
    void wake() noexcept;

    /** The current tick: busyMs or idleMs; 0 when stopped. */
    int getCurrentIntervalMs() const noexcept { return getTimerInterval(); }

    bool isIdling() const noexcept { return getTimerInterval() == idleIntervalMs; }

protected:
    /** One tick on the message thread: true when there was work, or there
        still is (the ticks then stay quick). */
    virtual bool tick() = 0;

private:
    const int busyIntervalMs, idleIntervalMs, idleAfter;
    std::atomic<bool> woken { false }, running { false }, inGroup { false };
    std::atomic<juce::uint32> lastWorkMs { 0 };
    juce::SharedResourcePointer<IdleTickGroup> group;

    void leaveGroup();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (IdlingTimer)
};
