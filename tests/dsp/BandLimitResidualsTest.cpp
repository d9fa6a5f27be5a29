/*
 * Exercises the band-limiting tables, the DFT pair and the event list that corrects naive jumps in
 * a signal. An event goes in through add, and mix then adds its residual to the block and moves it
 * on through the table until it has run out and leaves the list. The amount set beforehand decides
 * how fast that happens, so the tests set it before adding.
 */
#include "dsp/BandLimitResiduals.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (BandLimitResiduals, TablesHold161FiniteEntriesAndEndAtZero)
{
    const auto& t = BlepTables::get();
    ASSERT_EQ (BlepTables::size, 161);
    ASSERT_EQ (t.minBlepResidual.size(), 161u);

    for (size_t i = 0; i < t.minBlepResidual.size(); ++i)
    {
        EXPECT_TRUE (std::isfinite (t.minBlepResidual[i])) << i;
        EXPECT_TRUE (std::isfinite (t.minBlampResidual[i])) << i;
    }

    // A residual that ends at exactly zero lets its event leave the list without a step of its
    // own.
    EXPECT_EQ (t.minBlepResidual[160], 0.0f);
    EXPECT_EQ (t.minBlampResidual[160], 0.0f);
    EXPECT_EQ (t.minBlampResidual[0], 0.0f);
    EXPECT_GT (t.minBlepResidual[0], 0.8f) << "the step residual starts near 1";
    EXPECT_EQ (&t, &BlepTables::get()) << "built once";
}

TEST (BandLimitResiduals, TransformsInvertEachOther)
{
    // Seven values, so the pair must work for a length that is no power of two.
    const std::vector<float> x { 1.0f, -0.5f, 0.25f, 2.0f, 0.0f, -1.0f, 0.5f };
    const auto n = (int) x.size();
    std::vector<float> zeros ((size_t) n, 0.0f), re ((size_t) n), im ((size_t) n), back ((size_t) n), backIm ((size_t) n);

    computeDft (n, x.data(), zeros.data(), re.data(), im.data());
    EXPECT_NEAR (re[0], 2.25f, 1.0e-5f) << "bin 0 is the sum";

    computeInverseDft (n, re.data(), im.data(), back.data(), backIm.data());
    for (int i = 0; i < n; ++i)
    {
        // Without a factor of 1/n somewhere in the pair, the first value would come back as 7
        // instead of 1.
        EXPECT_NEAR (back[(size_t) i], x[(size_t) i], 1.0e-5f);
        EXPECT_NEAR (backIm[(size_t) i], 0.0f, 1.0e-5f);
    }
}

TEST (BandLimitResiduals, AmountIsClamped)
{
    BlepEventList list;
    EXPECT_EQ (list.getAmount(), 0.5f);

    // A request of 0 becomes 0.001: at 0 an event would take no steps through its table and stay
    // for good.
    for (const auto& [request, expected] : std::vector<std::pair<float, float>> { { 5.0f, 1.0f }, { 0.0f, 0.001f }, { 0.25f, 0.25f } })
    {
        list.setAmount (request);
        EXPECT_EQ (list.getAmount(), expected) << request;
    }
}

TEST (BandLimitResiduals, StepResidualTurnsANaiveJumpIntoASmoothStep)
{
    // A naive jump from -1 to +1 at sample 0, corrected by a step event of height -2.
    BlepEventList list;
    list.setAmount (1.0f);
    list.add ({ 0.0f, 0.0f, -2.0f, 0.0f });
    EXPECT_EQ (list[0].scale, 8.0f);

    std::vector<float> block (32, 1.0f);
    list.mix (block.data(), (int) block.size());

    // The sample is 1 - 2 x the first table entry; an entry above 0.8 puts it below -0.6.
    EXPECT_LT (block[0], -0.6f) << "starts near -1 at the jump";
    EXPECT_NEAR (block[25], 1.0f, 1.0e-6f) << "reaches +1 once the residual has run out";

    float worstStep = 0.0f;
    for (size_t i = 1; i < block.size(); ++i)
        worstStep = std::max (worstStep, std::abs (block[i] - block[i - 1]));
    EXPECT_LT (worstStep, 1.5f) << "no sample jumps by the full height";

    EXPECT_EQ (list.size(), 0) << "an event at amount 1 is gone once about 20 samples have passed";
}

TEST (BandLimitResiduals, EventLifetimeFollowsTheAmount)
{
    // Amount 1 uses up the table in about 20 samples, two blocks of 16. Amount 0.25 moves 2 points
    // a sample and needs about 80.5, just past five blocks.
    for (const auto& [amount, blocksAlive] : std::vector<std::pair<float, int>> { { 1.0f, 2 }, { 0.25f, 6 } })
    {
        BlepEventList list;
        list.setAmount (amount);
        list.add ({ 0.0f, 0.0f, 1.0f, 0.0f });

        std::vector<float> block (16, 0.0f);
        int blocks = 0;
        // The limit of 100 makes an event that stays alive fail the test instead of hanging it.
        while (list.size() > 0 && blocks < 100)
        {
            list.mix (block.data(), 16);
            ++blocks;
        }
        // 161 table points at 8 x amount points per sample.
        EXPECT_EQ (blocks, blocksAlive) << amount;
    }
}

TEST (BandLimitResiduals, FullListDropsNewEventsWithoutAllocating)
{
    BlepEventList list;
    list.setAmount (0.001f); // long-lived events

    std::vector<float> block (64, 0.0f);
    // Starts after the block's own allocation, which would otherwise be counted.
    const RealtimeProbe probe;
    for (int i = 0; i < BlepEventList::capacity + 10; ++i)
        list.add ({ (float) -i, 0.0f, 1.0f, 0.5f });
    list.mix (block.data(), (int) block.size());
    list.clear();

    EXPECT_EQ (probe.allocations(), 0);
    // The count of dropped events outlives clear().
    EXPECT_EQ (list.getDroppedCount(), 10);
    EXPECT_EQ (list.size(), 0);
}
