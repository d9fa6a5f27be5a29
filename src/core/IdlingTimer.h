#pragma once

#include "core/IdleTickGroup.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** A message-thread poll that ticks often while it has work and seldom once
    it has had none for a while, so that an idle plug-in costs few wake-ups.

    The slow ticks of all idling timers come from one group (IdleTickGroup),
    in the same messages, in step with an open window's clock when there is
    one. Work marked on the message thread (wake) brings the quick ticks back
    at once. Other threads, the audio thread among them, cannot start a timer
    without locking: their wake is a flag that the group reads at the next
    frame of a window's clock, or at the next slow tick without a window, and
    the ticks turn quick from there on. */
class IdlingTimer : private juce::Timer,
                    private IdleTickGroup::Member
{
public:
    /** busyMs: the tick while there is work; idleMs: the tick once there has
        been none for idleAfterMs. A timer with busyMs equal to idleMs ticks
        evenly and joins the others' ticks after idleAfterMs. */
    IdlingTimer (int busyMs, int idleMs, int idleAfterMs);
    ~IdlingTimer() override;

    /** Starts ticking quickly. Any thread: a host may build its plug-in on
        a thread of its own. */
    void start();

    /** Stops ticking; a wake does not start it again. Any thread. As with a
        juce::Timer, a tick already running on the message thread carries on:
        an owner that is going stops with stopWhileGoing. */
    void stop();

    /** Stops ticking for good, on any thread, with no tick running when it
        returns: the message thread is held meanwhile (while another thread
        holds it, nothing runs there). When it does not answer within
        lockWaitMs (it waits on the host, which waits on this thread), a tick
        running there is waited for up to tickWaitMs; from the call on, a
        tick does no further work. False when the message thread did not
        answer. */
    bool stopWhileGoing (int lockWaitMs, int tickWaitMs);

    /** Started and not stopped since. Any thread. */
    bool isRunning() const noexcept { return running.load(); }

    /** Marks work to do. Any thread; never locks off the message thread. */
    void wake() noexcept;

    /** The current tick: busyMs or idleMs; 0 when stopped. */
    int getCurrentIntervalMs() const noexcept;

    bool isIdling() const noexcept { return inGroup.load(); }

protected:
    /** One tick on the message thread: true when there was work, or there
        still is (the ticks then stay quick). */
    virtual bool tick() = 0;

private:
    const int busyIntervalMs, idleIntervalMs, idleAfter;
    std::atomic<bool> woken { false }, running { false }, inGroup { false }, ticking { false };
    std::atomic<juce::uint32> lastWorkMs { 0 };
    juce::SharedResourcePointer<IdleTickGroup> group;

    void leaveGroup();
    void waitForRunningTick (int timeoutMs) const;
    void onTick();
    void runTick();
    void timerCallback() override { onTick(); }
    void idleTick() override { onTick(); }
    bool isWoken() const noexcept override { return woken.load (std::memory_order_acquire); }

    JUCE_DECLARE_NON_COPYABLE (IdlingTimer)
};
