#include "core/SlicedWork.h"
#include "support/HostHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// Work done a slice per tick: the message loop gets its turn between two
// slices, so no turn of the loop runs more than one of them, even when a
// slice takes longer than a tick.
TEST (SlicedWork, EachTurnOfTheMessageLoopRunsAtMostOneSliceUntilTheWorkIsDone)
{
    SlicedWork work;
    int slices = 0;
    work.start ([&]
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 2 * SlicedWork::tickMs;
        while (juce::Time::getMillisecondCounterHiRes() < end) {}
        return ++slices == 6;
    });
    EXPECT_TRUE (work.isRunning());
    EXPECT_EQ (slices, 0) << "the first slice waits for a tick";

    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (work.isRunning() && juce::Time::getMillisecondCounter() < end)
    {
        const auto before = slices;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        EXPECT_LE (slices - before, 1) << "one turn of the loop";
    }

    EXPECT_EQ (slices, 6);
    EXPECT_FALSE (work.isRunning());
    pumpMessages (30);
    EXPECT_EQ (slices, 6) << "done work runs no more";
}

// New work replaces the work under way, also when a slice starts it, and
// stopped work runs no more.
TEST (SlicedWork, NewWorkReplacesTheWorkUnderWayAndStoppedWorkEnds)
{
    SlicedWork work;
    int first = 0, second = 0;
    work.start ([&]
    {
        ++first;
        work.start ([&] { return ++second == 3; });
        return true;
    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! work.isRunning(); }, 10000));
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 3) << "the work a slice started goes on after that slice said it was done";

    int third = 0;
    work.start ([&] { ++third; return false; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return third > 0; }, 10000));
    work.stop();
    const auto seen = third;
    pumpMessages (30);
    EXPECT_EQ (third, seen);
    EXPECT_FALSE (work.isRunning());
}

// Pieces of work started together (a library sync and the menu it leads to)
// take turns: JUCE runs every timer that is due in one message, so were
// each its own timer, one turn of the loop would run a slice of each.
TEST (SlicedWork, PiecesUnderWayTakeTurnsAndNoTurnOfTheLoopRunsTwoSlices)
{
    constexpr int pieces = 3, slicesEach = 4;
    std::vector<std::unique_ptr<SlicedWork>> works;
    int slices[pieces] {}, total = 0;
    const auto sliceOf = [&] (int piece)
    {
        return [&, piece]
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 2.0;
            while (juce::Time::getMillisecondCounterHiRes() < end) {}
            ++total;
            return ++slices[piece] == slicesEach;
        };
    };

    for (int i = 0; i < pieces; ++i)
    {
        works.push_back (std::make_unique<SlicedWork>());
        works.back()->start (sliceOf (i));
    }

    // One piece goes while the others wait their turn: the rest still end.
    works[1].reset();

    const auto anyRunning = [&] { return std::any_of (works.begin(), works.end(), [] (const auto& w) { return w != nullptr && w->isRunning(); }); };
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (anyRunning() && juce::Time::getMillisecondCounter() < end)
    {
        const auto before = total;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        EXPECT_LE (total - before, 1) << "one slice per turn of the loop";
        EXPECT_LE (std::abs (slices[0] - slices[2]), 1) << "the pieces take turns";
    }

    EXPECT_EQ (slices[0], slicesEach);
    EXPECT_EQ (slices[1], 0);
    EXPECT_EQ (slices[2], slicesEach);
}
