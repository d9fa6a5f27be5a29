#include "core/IdlingTimer.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    constexpr int busyMs = 5, idleMs = 60, idleAfterMs = 100;

    /** Counts its ticks and reports work while told to. */
    struct CountingTimer : IdlingTimer
    {
        CountingTimer() : IdlingTimer (busyMs, idleMs, idleAfterMs) {}
        ~CountingTimer() override { stop(); }

        bool tick() override
        {
            ++ticks;
            if (onTick)
                onTick();
            return working;
        }

        int ticks = 0;
        bool working = true;
        std::function<void()> onTick;
    };

    /** Started, working for a while, then idling. */
    void letIdle (CountingTimer& timer)
    {
        timer.working = false;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return timer.isIdling(); }, 10000));
    }
}

// A timer that has work ticks at its quick rate; once there has been none for
// a while it ticks at its slow rate. A loaded machine can only make ticks
// later, so the count of a slow second has an upper bound whatever the load.
TEST (IdlingTimer, TicksQuicklyWhileThereIsWorkAndSlowlyOnceThereIsNone)
{
    CountingTimer timer;
    timer.start();
    pumpMessages (200);
    EXPECT_EQ (timer.getCurrentIntervalMs(), busyMs) << "work keeps the ticks quick";
    EXPECT_GT (timer.ticks, 1);

    letIdle (timer);
    EXPECT_EQ (timer.getCurrentIntervalMs(), idleMs);
    timer.ticks = 0;
    pumpMessages (600);
    EXPECT_LE (timer.ticks, 600 / idleMs + 1);

    timer.stop();
    timer.ticks = 0;
    timer.wake();
    pumpMessages (150);
    EXPECT_EQ (timer.ticks, 0) << "a wake does not start a stopped timer";
    EXPECT_EQ (timer.getCurrentIntervalMs(), 0);
}

// Work marked on the message thread turns the ticks quick at once; marked on
// another thread (the audio thread, which must not touch the timer), it is
// seen at the next slow tick, which does the work and turns the ticks quick.
TEST (IdlingTimer, AWakeOnTheMessageThreadActsAtOnceAndOneFromAnotherThreadAtTheNextTick)
{
    CountingTimer timer;
    timer.start();
    letIdle (timer);

    timer.wake();
    EXPECT_EQ (timer.getCurrentIntervalMs(), busyMs) << "woken on the message thread";

    letIdle (timer);
    const auto ticksBefore = timer.ticks;
    std::thread other ([&timer] { timer.wake(); });
    other.join();
    EXPECT_EQ (timer.getCurrentIntervalMs(), idleMs) << "another thread leaves the timer alone";

    ASSERT_TRUE (pumpMessagesUntil ([&] { return timer.getCurrentIntervalMs() == busyMs; }, 10000));
    EXPECT_GT (timer.ticks, ticksBefore);

    // Without further work it idles again.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return timer.isIdling(); }, 10000));
}

// An owner that goes on another thread (a host's) stops its timer with the
// message thread held, so that no tick of it is running when the stop
// returns. A message thread that does not answer (one held inside a tick
// here) is waited for within a bound, and the tick after that.
TEST (IdlingTimer, AStopOnAnotherThreadReturnsOnceNoTickRunsOrItsWaitsAreOver)
{
    struct Case { bool tickEnds; int lockWaitMs, tickWaitMs; };
    for (const auto& c : { Case { true, 10000, 10000 }, Case { false, 50, 30 } })
    {
        CountingTimer timer;
        std::atomic<bool> inTick { false }, release { false }, tickEnded { false };
        timer.onTick = [&]
        {
            inTick = true;
            for (int i = 0; i < 10000 && ! release; ++i)
                juce::Thread::sleep (1);
            tickEnded = true;
        };
        timer.start();

        std::atomic<bool> done { false }, answered { false }, endedAtReturn { false };
        std::thread host ([&]
        {
            while (! inTick)
                juce::Thread::sleep (1);

            // The tick that ends does so only once the stop has begun.
            std::thread releaser;
            if (c.tickEnds)
                releaser = std::thread ([&] { juce::Thread::sleep (50); release = true; });

            answered = timer.stopWhileGoing (c.lockWaitMs, c.tickWaitMs);
            endedAtReturn = tickEnded.load();
            release = true;
            if (releaser.joinable())
                releaser.join();
            done = true;
        });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 30000));
        host.join();

        const auto* what = c.tickEnds ? "a tick that ends" : "a tick that is held";
        EXPECT_EQ (answered, c.tickEnds) << what;
        EXPECT_EQ (endedAtReturn, c.tickEnds) << what;

        const auto ticksAtStop = timer.ticks;
        pumpMessages (100);
        EXPECT_EQ (timer.ticks, ticksAtStop) << what << ": a stopped timer ticked again";
        EXPECT_EQ (timer.getCurrentIntervalMs(), 0);
    }
}
