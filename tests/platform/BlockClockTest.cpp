#include "platform/BlockClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Several audio threads time blocks at once, from the process's start (while
// the counter's rate is not known yet) until well after it is: every time
// lies within what the steady clock saw around it.
TEST (BlockClock, TimesBlocksOnSeveralThreadsAsTheSteadyClockDoes)
{
    using namespace std::chrono;
    constexpr auto pause = milliseconds (2);
    std::atomic<int> outside { 0 }, fromCounter { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 25; ++i)
            {
                const auto before = steady_clock::now();
                const auto start = BlockClock::now();
                std::this_thread::sleep_for (pause);
                const auto measured = BlockClock::secondsSince (start);
                const auto around = duration<double> (steady_clock::now() - before).count();

                // The counter's rate is measured to far better than a percent.
                if (measured < 0.99 * duration<double> (pause).count() || measured > 1.01 * around + 1.0e-5)
                    ++outside;
                if (start.fromCounter)
                    ++fromCounter;
            }
        });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (outside.load(), 0);

    if (BlockClock::hasCounter())
    {
        EXPECT_GT (BlockClock::counterRate(), 0.0);
        EXPECT_GT (fromCounter.load(), 0) << "the counter was never used";
    }
    else
    {
        EXPECT_EQ (fromCounter.load(), 0);
    }
}

TEST (BlockClock, AStampFromTheFuturePassesNoTimeBack)
{
    auto stamp = BlockClock::now();
    stamp.ticks += (juce::int64) 1 << 40;
    EXPECT_EQ (BlockClock::secondsSince (stamp), 0.0);
}
