/*
 * Sends audio blocks through a test processor and checks what the plug-in's common stages do
 * around the product's own processing: bypass, mix, the guard against runaway output, silence
 * during jobs, and load measurement. The test product multiplies its input by a settable factor,
 * -1 by default, so wet and dry signals are easy to tell apart. Most tests prepare the processor
 * and let its first fades pass before they compare samples. Some run blocks on a separate thread,
 * as a host does, while the test's own thread acts as the message thread.
 */
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

namespace
{
    // Gives values from -1 up to 1. The seed is fixed, so equal arguments give the same block on
    // each run.
    juce::AudioBuffer<float> noiseBlock (int channels, int samples, int seed = 3)
    {
        juce::Random r (seed);
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);
        return b;
    }

    void run (InternalPlugin& p, juce::AudioBuffer<float>& b)
    {
        juce::MidiBuffer midi;
        p.processBlock (b, midi);
    }

    /** Runs blocks until the first-block fades have passed. */
    void settle (InternalPlugin& p, int channels = 2)
    {
        // A gain change is spread over a block, so tests also call this after changing a
        // parameter, to compare against a constant gain.
        for (int i = 0; i < 4; ++i)
        {
            auto b = noiseBlock (channels, 512);
            run (p, b);
        }
    }

    // Compares bytes rather than values, so even 0.0 and -0.0 count as different. The second
    // buffer must have at least the size of the first.
    bool bitEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }
}

TEST (AudioRoad, BaseParametersAfterConstruction)
{
    TestProcessor p;
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f);
    EXPECT_EQ (p.mix.getRealValue(), 100.0f);
    EXPECT_EQ (p.mix.getUnits(), "%");
    EXPECT_EQ (p.live.getRealValue(), 0.0f);
    EXPECT_EQ (p.live.getName (10), "Live");
    EXPECT_EQ (p.intPlugEnabled.getName (10), "Enabled");
    EXPECT_EQ (p.intPlugEnabled.stateKind, 1);
    EXPECT_EQ (p.intPlugEnabled.learnMode.load(), (int) MidiParam::toggleMode);
}

TEST (AudioRoad, EnabledOffAndMixZeroAreBitExactBypasses)
{
    // Two ways lead to the dry signal, and both must return the input without any rounding.
    for (const bool viaEnabled : { true, false })
    {
        TestProcessor p;
        p.prepareToPlay (48000.0, 512);
        settle (p);

        if (viaEnabled)
            p.intPlugEnabled.setRealValue (0.0f);
        else
            p.mix.setRealValue (0.0f);

        // The first block after the change still fades from wet to dry, so it must not be the one
        // compared.
        settle (p);
        auto block = noiseBlock (2, 512, 11);
        const auto input = block;
        run (p, block);
        EXPECT_TRUE (bitEqual (block, input)) << (viaEnabled ? "Enabled off" : "Mix 0");
        EXPECT_GT (p.blocksProcessed.load(), 0) << "the product still processes";
    }
}

TEST (AudioRoad, FullyWetAtDefaultsWithUnityChannelStrip)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    settle (p);

    auto block = noiseBlock (2, 512, 5);
    const auto input = block;
    run (p, block);

    // The product flips the sign. Exact equality holds only if the channel strip and the mix
    // multiply by exactly 1 or are skipped.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), -input.getSample (c, i));
}

TEST (AudioRoad, MixRampsWithinTheBlockAndHalfMixes)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    settle (p);

    // With an input of 1 the output is 1 - 2w for wet gain w. As w falls from 1 to 0.5 over 512
    // samples, this gives -1 at sample 0 and -0.5 at sample 256.
    p.mix.setRealValue (50.0f);
    juce::AudioBuffer<float> ones (2, 512);
    ones.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 512);

    auto block = ones;
    run (p, block);
    // From fully wet (-1) toward half (0): sample i = -1 + i/512.
    EXPECT_FLOAT_EQ (block.getSample (0, 0), -1.0f);
    EXPECT_NEAR (block.getSample (0, 256), -0.5f, 1e-5f);
    EXPECT_NEAR (block.getSample (1, 511), -1.0f + 511.0f / 512.0f, 1e-5f);

    // The gain now stays at 0.5, so -0.5 of wet and 0.5 of dry cancel to silence.
    block = ones;
    run (p, block);
    EXPECT_NEAR (block.getMagnitude (0, 512), 0.0f, 1e-6f);
}

TEST (AudioRoad, GuardSilencesOnlyRunawayChannels)
{
    struct Case
    {
        const char* name;
        int channel, position;
        float value;
        bool silenced;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // A peak of exactly 20 still passes and anything above it is silenced, whatever the sign. The
    // NaN rows cover both ends and the middle of the block, so a check that skips the first or
    // last sample would be noticed.
    const Case cases[] = {
        { "NaN at start", 0, 0, nan, true },
        { "NaN in the middle", 1, 200, nan, true },
        { "NaN at the end", 0, 511, nan, true },
        { "+inf", 1, 17, inf, true },
        { "-inf", 0, 300, -inf, true },
        { "peak 20.0 passes", 0, 5, 20.0f, false },
        { "peak -20.0 passes", 1, 5, -20.0f, false },
        { "peak 20.001", 0, 5, 20.001f, true },
        { "peak -20.001", 1, 9, -20.001f, true },
    };

    for (const auto& c : cases)
    {
        TestProcessor p;
        p.produce = 1.0f; // pass-through product, so the guard sees the input
        p.prepareToPlay (48000.0, 512);
        settle (p);

        auto block = noiseBlock (2, 512);
        block.setSample (c.channel, c.position, c.value);
        const auto other = 1 - c.channel;
        // Copied after the bad value was written, and used only for the untouched channel.
        const auto otherInput = juce::AudioBuffer<float> (block);
        run (p, block);

        const auto level = block.getMagnitude (c.channel, 0, 512);
        if (c.silenced)
        {
            EXPECT_EQ (level, 0.0f) << c.name;
            // A peak search can pass over NaN, since comparisons with it are false, so a level of
            // 0 alone would not prove the channel is free of it.
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c.channel, i))) << c.name;
            EXPECT_GT (p.resets.load(), 0) << c.name << ": filter memories are cleared";
        }
        else
        {
            EXPECT_EQ (block.getSample (c.channel, c.position), c.value) << c.name;
        }

        EXPECT_EQ (block.getSample (other, 100), otherInput.getSample (other, 100)) << c.name << ": the other channel is kept";
    }
}

TEST (AudioRoad, EmbeddedProcessorsSkipTheMainInstanceSteps)
{
    TestProcessor p (false);
    p.prepareToPlay (48000.0, 512);
    p.mix.setRealValue (0.0f);
    p.produce = 1.0f;

    auto block = noiseBlock (2, 512);
    // 100 is far above the guard's limit of 20 and would silence the channel on a main instance.
    block.setSample (0, 3, 100.0f);
    run (p, block);

    EXPECT_EQ (block.getSample (0, 3), 100.0f) << "no guard";
    // The processor was prepared at 48000, yet the shared rate keeps its earlier value.
    EXPECT_EQ (p.getSharedData().sampleRate.load(), 44100.0) << "nothing published";
    EXPECT_TRUE (p.presetRequests.isEmpty());
}

TEST (AudioRoad, BlocksAreSilentWhileAJobRuns)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    settle (p);

    p.settingsJobMs = 400;
    p.loadSettingsOnce();
    // The job starts on another thread, so the test waits up to about 200 ms for it. The block
    // below must be processed within the 400 ms the job takes.
    for (int i = 0; i < 200 && ! p.settingsJobRunning.load(); ++i)
        juce::Thread::sleep (1);
    ASSERT_TRUE (p.isLoading());

    auto block = noiseBlock (2, 512);
    juce::MidiBuffer midi;
    // The note shows that events are dropped too, so nothing reaches the output while the state is
    // being changed.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    const auto before = p.blocksProcessed.load();
    p.processBlock (block, midi);

    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (p.blocksProcessed.load(), before);
}

TEST (AudioRoad, LoadIsMeasuredOnBlocksLongerThan64Samples)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);

    // 64 samples is the longest block left out of the measurement and 65 the shortest one
    // included.
    auto small = noiseBlock (2, 64);
    run (p, small);
    EXPECT_EQ (p.getProcessorLoad(), 0.0f);

    auto large = noiseBlock (2, 65);
    run (p, large);
    EXPECT_GT (p.getProcessorLoad(), 0.0f);
}

TEST (AudioRoad, DefaultPresetIsRequestedOnceAfterTheFirstBlock)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 3; ++i)
    {
        auto b = noiseBlock (2, 512);
        run (p, b);
    }

    // The request is made through the message loop, so it appears only after that has run. Three
    // blocks must still lead to a single entry.
    pumpMessages (100);
    EXPECT_EQ (p.presetRequests, juce::StringArray ("Default"));

    TestProcessor silent;
    silent.setPlayHead (nullptr);
    EXPECT_NE (silent.getPlayHead(), nullptr) << "a missing play head keeps the previous one";
}

TEST (AudioRoad, MainInstancePrepareAllocatesTheBlockCopiesSoBlocksAllocateNothing)
{
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);

    auto block = noiseBlock (2, 512);
    juce::MidiBuffer midi;
    // Reserves room beforehand, so that adding events in the loop does not allocate and spoil the
    // count.
    midi.ensureSize (4096);

    // Starts at -1, so the test fails if the thread never stores a count.
    long allocations = -1;
    std::thread audio ([&]
    {
        // Lets first-time work happen before the probe exists, so that only the steady state is
        // measured.
        for (int i = 0; i < 20; ++i)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i), i);
            p.processBlock (block, midi);
        }

        const RealtimeProbe probe;
        for (int i = 0; i < 10000; ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i % 512);
            // Mix and Enabled change with every block, which makes the counted blocks go through
            // ramps and bypass changes and not just the constant case.
            p.mix.setValueNormalised ((float) (i % 100) / 100.0f, true, 0.0);
            p.intPlugEnabled.setValueNormalised ((float) (i % 2), true, 0.0);
            p.processBlock (block, midi);
        }
        allocations = probe.allocations();
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
}

TEST (AudioRoad, DestructionWaitsForARunningJob)
{
    auto p = std::make_unique<TestProcessor>();
    p->prepareToPlay (48000.0, 512);
    // The job is set to 100 seconds but destruction must take less than 3, so the processor has to
    // end it early and not wait for its full length.
    p->settingsJobMs = 100000;
    p->loadSettingsOnce();
    for (int i = 0; i < 200 && ! p->settingsJobRunning.load(); ++i)
        juce::Thread::sleep (1);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        auto b = noiseBlock (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
            p->processBlock (b, midi);
    });
    juce::Thread::sleep (20);
    // The audio thread must be finished before the processor is deleted, since it still calls into
    // it.
    stop = true;
    audio.join();

    const auto start = juce::Time::getMillisecondCounter();
    p.reset();
    // The counter is an unsigned 32-bit number, so the difference stays right even if it wraps
    // around in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
}

TEST (AudioRoad, LiveModeFollowsGestures)
{
    TestProcessor p;
    p.setLiveMode (true);
    EXPECT_EQ (p.intPlugEnabled.learnMode.load(), (int) MidiParam::momentaryMode);

    p.intPlugEnabled.setRealValue (0.0f);
    // The first argument is the parameter's index and the second tells whether the gesture begins.
    // The effect is on while at least one gesture is running, so ending the one on parameter 1
    // changes nothing until the one on parameter 0 ends too.
    p.parameterGestureChanged (1, true);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f);
    p.parameterGestureChanged (0, true);
    p.parameterGestureChanged (1, false);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f) << "one gesture still runs";
    p.parameterGestureChanged (0, false);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 0.0f);

    p.setLiveMode (false);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f) << "leaving live mode switches the effect on";
    // Outside live mode the same gesture leaves the effect as it was.
    p.parameterGestureChanged (1, true);
    p.parameterGestureChanged (1, false);
    EXPECT_EQ (p.intPlugEnabled.getRealValue(), 1.0f);
}

TEST (AudioRoad, HostAutomationOnTheAudioThreadMarksDirtyLater)
{
    TestProcessor p;
    p.setDirty (false);

    std::thread audio ([&] { p.parameterValueChanged (1, 0.5f); });
    audio.join();
    // The message loop has not run since the call, so the flag cannot have been set yet. Marking
    // happens there and not on the audio thread.
    EXPECT_FALSE (p.isDirty());

    pumpMessages (100);
    EXPECT_TRUE (p.isDirty());
}

TEST (AudioRoad, DryWetStageGivesTheSameBitsAsMultiplyThenAddWithMultiply)
{
    // Mix steps through fully wet, ramps, constant part mixes and fully dry;
    // one block's product output runs away. Every block must equal, bit for
    // bit, the stage written out plainly: multiply by the wet gain, then add
    // the dry signal times the dry gain (or the per-sample ramp).
    TestProcessor p;
    p.prepareToPlay (48000.0, 512);
    settle (p);

    const float mixes[] = { 100.0f, 100.0f, 50.0f, 50.0f, 20.0f, 0.0f, 0.0f, 70.0f, 70.0f, 100.0f, 30.0f, 30.0f };
    // The mix starts at 100 %, so the first block begins with a wet gain of 1.
    auto previous = 1.0f;

    for (size_t b = 0; b < std::size (mixes); ++b)
    {
        p.mix.setRealValue (mixes[b]);
        // Both blocks have a constant part mix, 50 % and 70 %. The guard silences the wet signal
        // there, so only the dry part remains, for example half of the input in block 3.
        const auto runaway = b == 3 || b == 8;
        p.produce = runaway ? std::numeric_limits<float>::quiet_NaN() : -1.0f;

        auto block = noiseBlock (2, 512, (int) b + 20);
        const auto dry = block;
        run (p, block);

        // Each block runs from the gain of the block before to its own. Block 2 goes from 1 to
        // 0.5, a step of -0.5/512 per sample.
        const auto start = previous, end = mixes[b] / 100.0f;
        previous = end;

        for (int c = 0; c < 2; ++c)
        {
            std::vector<float> expected (512);
            for (int i = 0; i < 512; ++i)
                expected[(size_t) i] = runaway ? 0.0f : -dry.getSample (c, i);

            const auto* d = dry.getReadPointer (c);
            // Constant 0 is a plain copy, as in block 6. A constant 1 enters none of the branches
            // and leaves the wet signal as it is, as in blocks 0 and 1.
            if (juce::approximatelyEqual (start, end) && start == 0.0f)
                juce::FloatVectorOperations::copy (expected.data(), d, 512);
            else if (juce::approximatelyEqual (start, end) && start != 1.0f)
            {
                // The order matters for the last bit: scaling first and then adding the scaled dry
                // signal rounds differently from other ways of writing the same sum.
                juce::FloatVectorOperations::multiply (expected.data(), start, 512);
                juce::FloatVectorOperations::addWithMultiply (expected.data(), d, 1.0f - start, 512);
            }
            else if (! juce::approximatelyEqual (start, end))
            {
                const auto step = (end - start) / 512.0f;
                for (int i = 0; i < 512; ++i)
                {
                    // The gain is computed from the sample's index. Adding the step again and
                    // again would collect rounding errors and no longer match.
                    const auto w = start + (float) i * step;
                    expected[(size_t) i] = expected[(size_t) i] * w + d[i] * (1.0f - w);
                }
            }

            ASSERT_EQ (0, std::memcmp (expected.data(), block.getReadPointer (c), sizeof (float) * 512))
                << "block " << b << ", channel " << c;
        }
    }
}
