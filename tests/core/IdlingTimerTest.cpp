#include "core/IdlingTimer.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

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
            return working;
        }

        int ticks = 0;
        bool working = true;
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
