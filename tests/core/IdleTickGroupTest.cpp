#include "core/IdleTickGroup.h"
#include "core/IdlingTimer.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    /** An idling timer that never has work: it idles after 20 ms. */
    struct Idler : IdlingTimer
    {
        Idler() : IdlingTimer (5, IdleTickGroup::periodMs, 20) {}
        ~Idler() override { stop(); }

        bool tick() override
        {
            if (onTick)
                onTick();
            return false;
        }

        std::function<void()> onTick;
    };

    /** A timer that is due only long after any test has ended. */
    struct Distant : juce::Timer
    {
        void timerCallback() override {}
        static constexpr int intervalMs = 100000;
    };

    /** Sorts ticks by the message they came in: the first tick of a message
        posts a note that closes the batch once that message is done. */
    struct Batches
    {
        void tick()
        {
            if (! open)
            {
                open = true;
                juce::MessageManager::callAsync ([this, alive = alive] {
                    if (! *alive)
                        return;
                    sizes.push_back (inBatch);
                    inBatch = 0;
                    open = false;
                });
            }
            ++inBatch;
        }

        ~Batches() { *alive = false; }

        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        std::vector<int> sizes;
        int inBatch = 0;
        bool open = false;
    };
}

// Two timers started apart tick apart while busy; once both idle, the group
// puts their slow ticks in step, and each wakes the message thread together
// with the other.
TEST (IdleTickGroup, IdleTimersStartedApartTickInOneMessage)
{
    Idler first;
    first.start();
    pumpMessages (37);
    Idler second;
    second.start();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.isIdling() && second.isIdling(); }, 10000));
    pumpMessages (3 * IdleTickGroup::periodMs);

    Batches batches;
    first.onTick = second.onTick = [&batches] { batches.tick(); };
    pumpMessages (12 * IdleTickGroup::periodMs);
    first.onTick = second.onTick = nullptr;
    pumpMessages (20);

    ASSERT_GE (batches.sizes.size(), 3u);
    for (const auto size : batches.sizes)
        EXPECT_EQ (size, 2) << "a slow tick of one timer came in a message without the other's";
}

// A timer that joined is restarted with its interval at the group's next
// tick; one that left, on a host's thread, is left alone from then on, even
// while the group ticks and other timers leave and are destroyed.
TEST (IdleTickGroup, ATimerThatLeftOnAnotherThreadIsNeverTouchedAgain)
{
    IdleTickGroup group;

    for (const auto leaves : { false, true })
    {
        Distant timer;
        group.join (timer, Distant::intervalMs);
        if (leaves)
            std::thread ([&] { group.leave (timer); }).join();

        pumpMessages (3 * IdleTickGroup::periodMs);
        EXPECT_EQ (timer.isTimerRunning(), ! leaves) << (leaves ? "left" : "stayed");
        group.leave (timer);
    }

    std::vector<std::unique_ptr<Distant>> timers (40);
    for (auto& t : timers)
    {
        t = std::make_unique<Distant>();
        group.join (*t, Distant::intervalMs);
    }

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (auto& t : timers)
        {
            group.leave (*t);
            t->stopTimer();
            t.reset();
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        done = true;
    });
    pumpMessagesUntil ([&] { return done.load(); }, 20000);
    host.join();
}
