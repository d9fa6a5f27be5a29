/*
 * Checks the spectrum analyser from both of its ends: processBlock queues the incoming samples and
 * judges whether a signal is present, and getMelSpectrum takes a transform's worth from the queue
 * and returns mel bands. The transform size follows the sample rate, 8192 at the 48 kHz used here,
 * and many of the expected counts derive from it. Most tests feed a continuous sine through the
 * Analyser helper and then compare bands, queue length or transform count. One test runs both ends
 * on separate threads while the size changes.
 */
#include "core/Shared.h"
#include "dsp/FFTProcessor.h"
#include "support/RealtimeProbe.h"
#include "support/SineFeeder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
    struct HostHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    /** A prepared analyser with a play head (without one, blocks are cleared). */
    struct Analyser
    {
        explicit Analyser (double rate = 48000.0)
        {
            p.setPlayHead (&head);
            p.prepareToPlay (rate, 512);
        }

        void feedSine (double hz, int n) { feeder.feed (p, hz, n); }

        // Declared ahead of p, so p, which is given its address, is destroyed first.
        HostHead head;
        FFTProcessor p;
        SineFeeder feeder;
    };

    int loudestBand (const float* bands, int count)
    {
        // Of equally loud bands, the first wins.
        return (int) (std::max_element (bands, bands + count) - bands);
    }

    /** The band whose centre lies nearest to hz on the mel scale. */
    int bandFor (double hz, int count)
    {
        // 20 Hz maps to 0 and 20 kHz to count, one past the last index, so a result used as an
        // index needs a frequency well inside the range.
        const auto lo = hzToMel (20.0f), hi = hzToMel (20000.0f);
        return (int) std::round ((hzToMel ((float) hz) - lo) / (hi - lo) * (float) count);
    }
}

TEST (FFTProcessor, Identity)
{
    FFTProcessor p;
    EXPECT_EQ (p.getName(), "FFT Processor");
    juce::PluginDescription d;
    p.fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, 12);
    EXPECT_FALSE (p.loadsDefaultPreset);
    EXPECT_EQ (p.getParameters().size(), 0);
    // The size before prepareToPlay, the same one a sample rate of 0 leads to in the next test.
    EXPECT_EQ (p.getFftSize(), 2048);
}

TEST (FFTProcessor, SizeFollowsTheSampleRate)
{
    // The sizes are powers of two that keep the bin width between 5 and 6 Hz: 44100 / 8192 is
    // about 5.4, 192000 / 32768 about 5.9.
    for (const auto& [rate, size] : std::vector<std::pair<double, int>> {
             { 22050.0, 4096 }, { 44100.0, 8192 }, { 48000.0, 8192 }, { 96000.0, 16384 }, { 192000.0, 32768 }, { 0.0, 2048 } })
    {
        FFTProcessor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getFftSize(), size) << rate;
    }
}

TEST (FFTProcessor, SinePeaksInItsMelBand)
{
    for (const auto hz : { 100.0, 1000.0, 5000.0 })
    {
        for (const auto bands : { 128, 256, 512 })
        {
            Analyser a;
            // 8192 samples are exactly one transform at 48 kHz, so the spectrum holds nothing but
            // the sine.
            a.feedSine (hz, 8192);
            const auto* spectrum = a.p.getMelSpectrum (bands);
            EXPECT_EQ (loudestBand (spectrum, bands), bandFor (hz, bands)) << hz << " Hz, " << bands << " bands";
            EXPECT_GT (spectrum[bandFor (hz, bands)], 2.0f);
        }
    }
}

TEST (FFTProcessor, QueueHoldsTwoTransformsLessOneAndASpectrumTakesTheOldest)
{
    Analyser a;
    a.feedSine (1000.0, 20000);
    // Two transforms of 8192 less one make 16383; the other 3617 of the 20000 samples find no
    // room.
    EXPECT_EQ (a.p.getNumQueued(), 16383);

    a.p.getMelSpectrum (128);
    // 8191 samples remain, one short of a further transform.
    EXPECT_EQ (a.p.getNumQueued(), 16383 - 8192);
}

// A spectrum asked for again before a whole transform's worth of new samples
// came is the same as the last one: it is handed out again without running
// the transform. New samples, another band count or another size transform anew.
TEST (FFTProcessor, ATransformRunsOnlyForNewSamplesOrAnotherBandCount)
{
    Analyser a;
    a.feedSine (1000.0, 8192 + 100);

    // One request in a sequence: before runs first, then bands are asked for, and transforms tells
    // whether the transform count must rise by one. The steps share one analyser, so each starts
    // from the queue and the spectrum left by those ahead of it; reordering them changes what they
    // test.
    struct Step
    {
        const char* what;
        std::function<void()> before;
        int bands;
        bool transforms;
    };
    const Step steps[] = {
        { "a whole transform queued", [] {}, 128, true },
        { "only a hundred samples left", [] {}, 128, false },
        { "a few more samples, still too few", [&] { a.feedSine (1000.0, 512); }, 128, false },
        { "another band count", [] {}, 256, true },
        { "the first band count again", [] {}, 128, true },
        { "asked again", [] {}, 128, false },
        { "a new whole transform", [&] { a.feedSine (3000.0, 8192); }, 128, true },
        { "another size, few samples", [&] { a.p.setFftSize (4096); a.feedSine (1000.0, 600); }, 128, true },
        { "asked again at that size", [] {}, 128, false },
    };

    // Empty at the start, so the first step has to be one that transforms; there is no earlier
    // spectrum to compare with.
    std::vector<float> last;
    for (const auto& step : steps)
    {
        step.before();
        const auto count = a.p.getTransformCount();
        const auto* bands = a.p.getMelSpectrum (step.bands);
        // Copied, because a later request may write new bands behind the same pointer.
        const std::vector<float> now (bands, bands + step.bands);

        EXPECT_EQ (a.p.getTransformCount() - count, step.transforms ? 1 : 0) << step.what;
        if (! step.transforms)
            EXPECT_EQ (now, last) << step.what << ": the last spectrum again";
        last = now;
    }
}

TEST (FFTProcessor, LongBlocksFeedOnlyTheirLastTransformLessOne)
{
    // 10000 samples: 1809 of a loud 5 kHz tone, then 8191 of a 1 kHz tone.
    Analyser a;
    juce::AudioBuffer<float> block (2, 10000);
    for (int i = 0; i < 10000; ++i)
    {
        const auto hz = i < 1809 ? 5000.0 : 1000.0;
        block.setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0));
        block.setSample (1, i, block.getSample (0, i));
    }
    juce::MidiBuffer midi;
    a.p.processBlock (block, midi);
    // The 8191 samples kept are the 1 kHz part; the 1809 samples of 5 kHz in front of it must be
    // gone.
    EXPECT_EQ (a.p.getNumQueued(), 8191);

    // The feeder goes on from sample 10000, in phase with the block, and its single sample
    // completes the transform of 8192. A phase break here would spread energy into other bands.
    a.feeder.sampleIndex = 10000;
    a.feedSine (1000.0, 1);
    const auto* spectrum = a.p.getMelSpectrum (128);
    EXPECT_EQ (loudestBand (spectrum, 128), bandFor (1000.0, 128));
    EXPECT_LT (spectrum[bandFor (5000.0, 128)], 0.5f * spectrum[bandFor (1000.0, 128)]);
}

TEST (FFTProcessor, SilenceDisabledAndEmptyQueue)
{
    Analyser a;
    a.feedSine (1000.0, 8192);
    EXPECT_TRUE (a.p.isSignalPresent());
    const auto* first = a.p.getMelSpectrum (128);
    // A copy taken before the second request; comparing the two pointers' contents later would
    // prove nothing if both led to the same array.
    const std::vector<float> previous (first, first + 128);

    // Nothing queued: the same spectrum comes back.
    const auto* again = a.p.getMelSpectrum (128);
    EXPECT_EQ (std::vector<float> (again, again + 128), previous);

    juce::AudioBuffer<float> quiet (2, 512);
    quiet.clear();
    // One sample of 1e-6 gives an RMS of about 4e-8, so the block is not all zero yet lies far
    // below the silence level.
    quiet.setSample (0, 0, 1.0e-6f);
    juce::MidiBuffer midi;
    a.p.processBlock (quiet, midi);
    EXPECT_FALSE (a.p.isSignalPresent());
    // The first spectrum emptied the queue, so these 512 are the quiet block: silence is queued
    // like any other input.
    EXPECT_EQ (a.p.getNumQueued(), 512);

    a.p.intPlugEnabled.setRealValue (0.0f);
    a.feedSine (1000.0, 512);
    EXPECT_EQ (a.p.getNumQueued(), 512) << "a disabled analyser queues nothing";
    EXPECT_FALSE (a.p.isSignalPresent());
}

TEST (FFTProcessor, FeedLeavesTheAudioAloneAndAllocatesNothing)
{
    Analyser a;
    a.feedSine (440.0, 4096);

    // A fixed seed, so that a failure repeats.
    juce::Random r (5);
    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, r.nextFloat() - 0.5f);
    const auto input = block;
    juce::MidiBuffer midi;

    const RealtimeProbe probe;
    // 50 blocks are 25600 samples, more than the queue of 16383 can take, so the run covers a full
    // queue as well.
    for (int i = 0; i < 50; ++i)
        a.p.processBlock (block, midi);
    EXPECT_EQ (probe.allocations(), 0);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
}

TEST (FFTProcessor, SizeChangesWhileTheAudioThreadFeeds)
{
    Analyser a;
    std::atomic<bool> stop { false };

    std::thread audio ([&a, &stop]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < 256; ++i)
            block.setSample (0, i, std::sin ((float) i * 0.3f));
        while (! stop.load())
            a.p.processBlock (block, midi);
    });

    for (int i = 0; i < 200; ++i)
    {
        // Alternating sizes make each round a real change, with the feeding thread running all the
        // while.
        a.p.setFftSize (i % 2 == 0 ? 4096 : 16384);
        a.p.getMelSpectrum (256);
        // EXPECT, not ASSERT: returning from here would destroy a thread that is still joinable,
        // which terminates the program. The bound uses the maximum size, so it holds whichever
        // size is current.
        EXPECT_LT (a.p.getNumQueued(), 2 * FFTProcessor::maximumFftSize);
    }

    // Must come before join, since the feeding loop ends on this flag alone.
    stop = true;
    audio.join();
}

TEST (FFTProcessor, SignalPresentFollowsThePlainLevelFormulaExactly)
{
    // The level: |RMS| of channel 0, or the mean of both channels' |RMS|,
    // squares summed in double in sample order; present at 0.00001 or more.
    const auto plainDecision = [] (const juce::AudioBuffer<float>& b)
    {
        const auto rms = [&] (int c)
        {
            double sum = 0.0;
            for (int i = 0; i < b.getNumSamples(); ++i)
                sum += (double) b.getSample (c, i) * (double) b.getSample (c, i);
            return std::sqrt (sum / b.getNumSamples());
        };
        auto level = std::abs (rms (0));
        if (b.getNumChannels() > 1)
            level = std::abs (rms (1)) * 0.5 + level * 0.5;
        // A NaN level compares false and counts as no signal, while an infinite level compares
        // true.
        return level >= (double) FFTProcessor::silenceLevel;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // special is a sample position across both channels, 512 to a channel, and -1 means none: 512
    // + 400 is sample 400 on the right.
    struct Case { const char* name; int channels; float amplitude; int special; float specialValue; };
    // The amplitudes next to the threshold are off by 0.005 percent, so a rougher sum or an early
    // exit with a margin that is too wide gives a different answer. The late special values catch
    // a decision made before the whole block has been read.
    const Case cases[] = {
        { "silence", 2, 0.0f, -1, 0.0f },
        { "loud", 2, 0.5f, -1, 0.0f },
        { "mono loud", 1, 0.5f, -1, 0.0f },
        { "just below", 2, 0.99995e-5f, -1, 0.0f },
        { "just above", 2, 1.00005e-5f, -1, 0.0f },
        { "mono just below", 1, 0.99995e-5f, -1, 0.0f },
        { "loud, NaN at the end of the left", 2, 0.5f, 511, nan },
        { "loud, NaN at the end of the right", 2, 0.5f, 512 + 511, nan },
        { "loud, infinity late", 2, 0.5f, 500, inf },
        { "quiet, one loud sample late on the right", 2, 1.0e-7f, 512 + 400, 0.3f },
    };

    for (const auto& c : cases)
    {
        // A constant magnitude of alternating sign: the level is the amplitude.
        juce::AudioBuffer<float> b (c.channels, 512);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 512; ++i)
                b.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * c.amplitude);
        if (c.special >= 0 && c.special / 512 < c.channels)
            b.setSample (c.special / 512, c.special % 512, c.specialValue);

        Analyser a;
        // Processed as a copy, so the plain formula judges the block as it was before processing.
        auto block = b;
        juce::MidiBuffer midi;
        a.p.processBlock (block, midi);
        EXPECT_EQ (a.p.isSignalPresent(), plainDecision (b)) << c.name;
    }
}
