#include "core/IdleTickGroup.h"
#include "core/IdlingTimer.h"
#include "support/HostHarness.h"
#include "support/MessageBatches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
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

    /** A member of a group of its own that counts its ticks. */
    struct Counted : IdleTickGroup::Member
    {
        void idleTick() override
        {
            ++ticks;
            woken = false;
            if (onTick)
                onTick();
        }

        bool isWoken() const noexcept override { return woken.load(); }

        std::atomic<int> ticks { 0 };
        std::atomic<bool> woken { false };
        std::function<void()> onTick;
    };

    /** Stands in for a window's clock: a frame every 10 ms. */
    struct Clock : juce::Timer
    {
        explicit Clock (IdleTickGroup& g) : group (g) {}
        ~Clock() override { stopTimer(); }

        void timerCallback() override
        {
            if (onFrame)
                onFrame();
            group.clockFrame();
        }

        IdleTickGroup& group;
        std::function<void()> onFrame;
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

    MessageBatches batches;
    first.onTick = second.onTick = [&batches] { batches.note ('t'); };
    pumpMessages (12 * IdleTickGroup::periodMs);
    first.onTick = second.onTick = nullptr;
    pumpMessages (20);

    ASSERT_GE (batches.closed.size(), 3u);
    for (const auto& batch : batches.closed)
        EXPECT_EQ (batch, "tt") << "a slow tick of one timer came in a message without the other's";
}

// A member that joined is ticked at the group's ticks; one that left, on a
// host's thread, is never ticked again, even while the group ticks and other
// members leave and are destroyed.
TEST (IdleTickGroup, AMemberThatLeftOnAnotherThreadIsNeverTickedAgain)
{
    IdleTickGroup group;

    for (const auto leaves : { false, true })
    {
        Counted member;
        group.join (member, IdleTickGroup::periodMs);
        if (leaves)
            std::thread ([&] { group.leave (member); }).join();

        pumpMessages (4 * IdleTickGroup::periodMs);
        if (leaves)
            EXPECT_EQ (member.ticks, 0) << "left";
        else
            EXPECT_GT (member.ticks, 0) << "stayed";
        group.leave (member);
    }

    // Many members leave on a host's thread while the group ticks. As with a
    // juce::Timer stopped on another thread, a tick already running when
    // leave returns may finish: a member is destroyed only once no message
    // of the group can be running (the message thread is between messages).
    std::vector<std::unique_ptr<Counted>> members (40);
    for (auto& m : members)
    {
        m = std::make_unique<Counted>();
        group.join (*m, IdleTickGroup::periodMs);
    }

    std::vector<int> ticksAtLeave (members.size());
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (size_t i = 0; i < members.size(); ++i)
        {
            group.leave (*members[i]);
            ticksAtLeave[i] = members[i]->ticks;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        done = true;
    });
    pumpMessagesUntil ([&] { return done.load(); }, 20000);
    host.join();
    pumpMessages (4 * IdleTickGroup::periodMs);

    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_LE (members[i]->ticks, ticksAtLeave[i] + 1) << "member " << i << " was ticked after it left";
    members.clear();
}

// While a window's clock runs, the members' slow ticks come inside its frames'
// messages and nowhere else: they cost the message thread no wake-up of their
// own. Once the frames stop, the group's own timer ticks them again.
TEST (IdleTickGroup, WhileAWindowsClockRunsTheTicksComeInItsFrames)
{
    IdleTickGroup group;
    Counted slow, slower;
    group.join (slow, IdleTickGroup::periodMs);
    group.join (slower, 2 * IdleTickGroup::periodMs);

    // The clock starts a little after one of the group's own ticks: its
    // frames fall just later than the group's own timer would tick.
    Clock clock (group);
    bool starting = false;
    slow.onTick = [&]
    {
        if (! std::exchange (starting, true))
            juce::Timer::callAfterDelay (2, [&clock] { clock.startTimer (10); });
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return clock.isTimerRunning(); }, 10000));
    pumpMessages (3 * IdleTickGroup::periodMs);

    MessageBatches batches;
    clock.onFrame = [&batches] { batches.note ('f'); };
    slow.onTick = slower.onTick = [&batches] { batches.note ('t'); };
    pumpMessages (20 * IdleTickGroup::periodMs);
    clock.stopTimer();
    pumpMessages (20);

    const auto ticked = batches.holding ('t');
    EXPECT_GE (ticked.size(), 5u);
    for (const auto& batch : ticked)
        EXPECT_NE (batch.find ('f'), std::string::npos) << "a slow tick came in a message of its own: " << batch;

    slow.ticks = slower.ticks = 0;
    pumpMessages (8 * IdleTickGroup::periodMs);
    EXPECT_GT (slow.ticks, 0) << "without frames the group ticks by itself";
    EXPECT_GT (slower.ticks, 0);
    EXPECT_LE (slower.ticks.load(), slow.ticks.load());

    slow.onTick = slower.onTick = nullptr;
    group.leave (slow);
    group.leave (slower);
}

// Work that another thread marks (the audio thread, for a value the host
// automates) is ticked at the next frame of a window's clock, without waiting
// for the next slow tick; a member with nothing marked waits for it.
TEST (IdleTickGroup, AMemberMarkedOnAnotherThreadIsTickedAtTheNextFrame)
{
    for (const auto marked : { true, false })
    {
        IdleTickGroup group;
        Counted member;
        group.join (member, 4 * IdleTickGroup::periodMs);

        group.clockFrame(); // the first frame is a slow tick
        const auto ticksBefore = member.ticks.load();

        if (marked)
            std::thread ([&] { member.woken = true; group.markWoken(); }).join();

        group.clockFrame(); // at once: long before the next slow tick
        EXPECT_EQ (member.ticks.load() - ticksBefore, marked ? 1 : 0) << (marked ? "marked" : "nothing marked");
        group.leave (member);
    }
}
