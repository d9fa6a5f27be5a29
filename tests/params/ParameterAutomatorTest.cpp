/*
 * Pins down the numbers a ParameterAutomator produces, what its saved state carries and how it
 * behaves while blocks are processed. The first two tests feed tables to static functions. The
 * others reach the automator through its MidiParam, set its sub-parameters and read the effect on
 * the generator or on the parameter's real value.
 */
#include "params/MidiParam.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ParameterAutomator, ModulationNumbers)
{
    struct Case { float base, depth, wave, skew, expected; };
    // Half the wave, scaled by the depth percentage, is added to the base; the sum is clamped to
    // 0..1 and raised to 1 / skew. So 0.9 + 0.5 gives 1.0, 0.9 - 0.5 gives 0.4, and 0.25 at skew
    // 0.5 is squared to 0.0625.
    const Case cases[] = {
        { 0.3f, 0.0f, 1.0f, 1.0f, 0.3f },
        { 0.9f, 100.0f, 1.0f, 1.0f, 1.0f },
        { 0.9f, 100.0f, -1.0f, 1.0f, 0.4f },
        { 0.25f, 0.0f, 0.7f, 0.5f, 0.0625f },
        { 0.5f, 50.0f, 1.0f, 1.0f, 0.75f },
        { 0.0f, 0.0f, 0.0f, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ParameterAutomator::modulate (c.base, c.depth, c.wave, c.skew), c.expected, 1e-6f)
            << c.base << " " << c.depth << " " << c.wave << " " << c.skew;
}

TEST (ParameterAutomator, RateTable)
{
    struct Case { double measures, bpm; int beats; double hz; };
    // At 90 bpm three beats take 2 s, so one measure per cycle means 0.5 Hz. Zero tempo with zero
    // beats must give the same result as 120 bpm in four.
    const Case cases[] = {
        { 1.0 / 512.0, 120.0, 4, 1.0 / 256.0 },
        { 1.0, 90.0, 3, 0.5 },
        { 1.0, 120.0, 4, 0.5 },
        { 0.25, 120.0, 4, 2.0 },
        { 1.0, 0.0, 0, 0.5 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ParameterAutomator::rateToHz (c.measures, c.bpm, c.beats), c.hz, 1e-12) << c.measures << " at " << c.bpm;
}

TEST (ParameterAutomator, StateRoundTripAndDefaults)
{
    MidiParam source ("Cut", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto* a = source.getAutomator();
    a->skew->setValue (40.0f);
    a->phase->setValue (90.0f);
    a->setBaseValue (0.7f);
    a->setEnabled (true);
    EXPECT_TRUE (source.isAutomated());
    EXPECT_NEAR (source.getValue(), 0.7f, 1e-6f) << "the host sees the base value";

    juce::ValueTree tree ("Automator");
    a->saveState (tree);
    EXPECT_EQ ((double) tree["skew"], 40.0) << "the percentage wins over the generator's own key";

    MidiParam target ("Cut", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto* b = target.getAutomator();
    // 20 differs from the default of 50, so a load that reset depth would show up below.
    b->depth->setValue (20.0f);
    b->loadState (tree);
    EXPECT_TRUE (b->isEnabled());
    EXPECT_NEAR (b->getBaseValue(), 0.7f, 1e-6f);
    EXPECT_EQ (b->skew->getValue(), 40.0f);
    EXPECT_NEAR (b->generator.skew.load(), 0.4f, 1e-6f);
    EXPECT_NEAR (b->generator.getPhaseAngleTarget(), juce::MathConstants<float>::halfPi, 1e-5f);
    EXPECT_EQ (b->depth->getValue(), 20.0f) << "depth is not stored";

    MidiParam fresh ("Cut", juce::NormalisableRange<float> (0.0f, 1.0f));
    fresh.getAutomator()->loadState (juce::ValueTree ("Automator"));
    EXPECT_FALSE (fresh.isAutomated());
    EXPECT_EQ (fresh.getAutomator()->getBaseValue(), 0.5f);
    EXPECT_EQ (fresh.getAutomator()->depth->getValue(), 50.0f);
    EXPECT_EQ (fresh.getAutomator()->rate->getValue(), 1.0f);
}

TEST (ParameterAutomator, OneRateUpdatePerTempoChangeAndNoAllocation)
{
    struct Host : juce::AudioPlayHead
    {
        std::atomic<double> bpm { 120.0 };
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm.load());
            return info;
        }
    } host;

    MidiParam p ("Cut", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto* a = p.getAutomator();
    a->depth->setValue (100.0f);
    a->setEnabled (true);

    long allocations = -1;
    float lowest = 1.0f, highest = 0.0f, rateBefore = 0.0f, rateAfter = 0.0f;
    std::thread audio ([&]
    {
        // One block runs before the probe exists, so work done only in the first block is not
        // counted.
        a->process (512, &host);
        const RealtimeProbe probe;
        for (int i = 0; i < 4000; ++i)
        {
            if (i == 2000)
            {
                rateBefore = a->generator.rate.load();
                host.bpm = 240.0;
                a->getSharedData().playHead.setBpm (240.0f); // the main instance keeps the transport in step
            }
            // Read before this round's process call, so it shows the rate left by block 2000, the
            // first to run at 240 bpm.
            if (i == 2001)
                rateAfter = a->generator.rate.load();
            a->process (512, &host);
            lowest = std::min (lowest, p.getRealValue());
            highest = std::max (highest, p.getRealValue());
        }
        allocations = probe.allocations();
    });
    // The results are plain variables written by the audio thread, so they may be read only after
    // the join.
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_NEAR (rateAfter, 2.0f * rateBefore, 1e-6f) << "the host's new tempo updates the rate in the next block";
    EXPECT_NEAR (lowest, 0.0f, 0.02f) << "depth 100 % swings the whole range around a base of 0";
    // At full depth the positive peak is 0 + 0.5 = 0.5; 0.45 leaves room for blocks that miss the
    // exact top.
    EXPECT_GT (highest, 0.45f);
}
