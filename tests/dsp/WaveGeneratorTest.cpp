/*
 * Tests the wave generator directly: its shapes and warp, saved state, display values, gains,
 * band-limiting corrections, hard sync and freedom from allocation. A helper prepares a generator
 * for blocks of 512 and gives it a mode, a shape and a frequency in radians per sample; another
 * renders a run of samples after a discarded warm-up block. The phase runs from 0 to two pi and
 * carries on from call to call, whether the generator renders audio or merely advances. Some tests
 * therefore place the phase by hand or compare two generators moved in step.
 */
#include "dsp/WaveGenerator.h"
#include "support/RealtimeProbe.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;

    // Half the sample rate comes out as pi, the highest increment a wave can have without folding.
    float baseIncrement (float hz, float sampleRate) { return twoPi * hz / sampleRate; }

    /** A generator of the given shape and mode running at hz. */
    void setUp (WaveGenerator& g, int type, int mode, float hz, float sampleRate = 48000.0f)
    {
        g.prepare (sampleRate, 512);
        g.renderMode = mode;
        g.setWaveType (type);
        g.setFrequency (baseIncrement (hz, sampleRate));
    }

    /** Renders n samples of channel 0 in blocks of 512 after a warm-up block. */
    std::vector<float> render (WaveGenerator& g, int n)
    {
        // The gain ramps up from silence in the first block, so that block is thrown away. The
        // phase moves on with it, so the returned samples do not begin at the generator's starting
        // phase.
        juce::AudioBuffer<float> warmUp (2, 512);
        warmUp.clear();
        g.renderBlock (warmUp, 512);

        juce::AudioBuffer<float> out (2, n);
        out.clear();
        for (int offset = 0; offset < n; offset += 512)
        {
            // The last block takes what remains: 2000 samples are rendered as 512, 512, 512 and
            // 464.
            const auto length = std::min (512, n - offset);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, offset, length);
            g.renderBlock (view, length);
        }
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    /** Energy outside the harmonics of hz, below limitHz, relative to the
        harmonics' energy (dB), from a Blackman-Harris windowed FFT. */
    double aliasEnergyDb (const std::vector<float>& x, float hz, float sampleRate, float limitHz)
    {
        // 2^15 points at 48 kHz make a bin about 1.46 Hz wide. x must hold at least n samples. The
        // guard of 8 bins on either side covers the window's main lobe and the rounding of the
        // centre bin, so a harmonic's own spread is not counted as aliasing.
        constexpr int order = 15, n = 1 << order, guardBins = 8;
        juce::dsp::FFT fft (order);
        // The JUCE transform works in place and needs room for twice the FFT size, although the
        // input fills just the first half.
        std::vector<float> work (2 * n, 0.0f);
        std::copy_n (x.begin(), n, work.begin());
        juce::dsp::WindowingFunction<float> window (n, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
        window.multiplyWithWindowingTable (work.data(), n);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        std::vector<bool> harmonic (n / 2 + 1, false);
        for (int j = 0; j <= guardBins; ++j)
            harmonic[(size_t) j] = true; // DC and the high-pass skirt
        // Marks the harmonics below half the sample rate. One at 2489.3 Hz falls at 1699.36 and is
        // centred on bin 1699. Higher harmonics fold back: the twelfth, at 29871.6 Hz, lands at
        // 18128.4 Hz, between the seventh and the eighth, and so counts as an alias.
        for (double f = hz; f < sampleRate / 2; f += hz)
        {
            const auto centre = (int) std::round (f / sampleRate * n);
            for (int j = std::max (0, centre - guardBins); j <= std::min (n / 2, centre + guardBins); ++j)
                harmonic[(size_t) j] = true;
        }

        double harmonics = 0.0, aliases = 0.0;
        const auto limitBin = (int) (limitHz / sampleRate * n);
        for (int j = 0; j <= n / 2; ++j)
        {
            // The transform yields magnitudes, so they are squared to get energy. Harmonics count
            // up to half the sample rate, aliases only below the limit, which for 20 kHz is bin
            // 13653. The window's scale cancels out in the ratio.
            const auto p = (double) work[(size_t) j] * work[(size_t) j];
            if (harmonic[(size_t) j])
                harmonics += p;
            else if (j < limitBin)
                aliases += p;
        }
        return 10.0 * std::log10 (aliases / harmonics);
    }
}

//==============================================================================
TEST (WaveGenerator, ValuesAtKeyPhasesForEveryShapeAndWarp)
{
    struct Case { int type; float skew, phase, expected; };
    const float tolerance = 2.0e-3f;

    // The saws start at 0 and jump at pi, not at the start of the cycle: sawUp climbs to 1 and
    // goes on from -1, sawDown mirrors it. An unknown type such as 9 gives 0. In the warped rows a
    // skew of -0.5 moves pi to pi + 0.5, so sawUp has already climbed 0.5 / pi from -1.
    const std::vector<Case> cases {
        { WaveGenerator::sine, 0.0f, 0.0f, 0.0f },          { WaveGenerator::sine, 0.0f, pi / 2, 1.0f },
        { WaveGenerator::sine, 0.0f, pi, 0.0f },            { WaveGenerator::sine, 0.0f, 3 * pi / 2, -1.0f },
        { WaveGenerator::sawDown, 0.0f, 0.0f, 0.0f },       { WaveGenerator::sawDown, 0.0f, pi / 2, -0.5f },
        { WaveGenerator::sawDown, 0.0f, pi, 1.0f },         { WaveGenerator::sawDown, 0.0f, 3 * pi / 2, 0.5f },
        { WaveGenerator::sawUp, 0.0f, 0.0f, 0.0f },         { WaveGenerator::sawUp, 0.0f, pi / 2, 0.5f },
        { WaveGenerator::sawUp, 0.0f, pi, -1.0f },          { WaveGenerator::sawUp, 0.0f, 3 * pi / 2, -0.5f },
        { WaveGenerator::triangle, 0.0f, 0.0f, 0.0f },      { WaveGenerator::triangle, 0.0f, pi / 2, 1.0f },
        { WaveGenerator::triangle, 0.0f, pi, 0.0f },        { WaveGenerator::triangle, 0.0f, 3 * pi / 2, -1.0f },
        { WaveGenerator::square, 0.0f, 0.0f, 1.0f },        { WaveGenerator::square, 0.0f, pi / 2, 1.0f },
        { WaveGenerator::square, 0.0f, pi, -1.0f },         { WaveGenerator::square, 0.0f, 3 * pi / 2, -1.0f },
        { 9, 0.0f, pi / 2, 0.0f },
        // Warped: phase 0 becomes 0.5 rad; pi/2 and 3 pi/2 stay where they are.
        { WaveGenerator::sine, 0.5f, 0.0f, std::sin (0.5f) },   { WaveGenerator::sawDown, 0.5f, 0.0f, -0.5f / pi },
        { WaveGenerator::sawUp, 0.5f, 0.0f, 0.5f / pi },        { WaveGenerator::triangle, 0.5f, 0.0f, 1.0f / pi },
        { WaveGenerator::square, 0.5f, 0.0f, 1.0f },            { WaveGenerator::triangle, 0.5f, pi / 2, 1.0f },
        { WaveGenerator::sawUp, -0.5f, pi, -1.0f + 0.5f / pi }, { WaveGenerator::square, 0.5f, 3 * pi / 2, -1.0f },
    };

    for (const auto& c : cases)
    {
        WaveGenerator g;
        g.setWaveType (c.type);
        g.skew = c.skew;
        EXPECT_NEAR (g.getWaveValue (g.warpPhase (c.phase)), c.expected, tolerance)
            << "type " << c.type << " skew " << c.skew << " phase " << c.phase;
    }
}

TEST (WaveGenerator, WarpAndSineTable)
{
    WaveGenerator g;
    g.skew = 0.5f;
    EXPECT_FLOAT_EQ (g.warpPhase (0.0f), 0.5f);

    g.skew = 0.0f;
    // With no skew the phase must come back exactly, hence the comparison without a tolerance.
    for (const auto x : { 0.0f, 1.0f, 3.0f, 6.0f })
        EXPECT_EQ (g.warpPhase (x), x);

    EXPECT_EQ (lookupSine (0.0f), 0.0f);
    EXPECT_NEAR (lookupSine (pi / 2), 1.0f, 1.0e-6f);
    EXPECT_NEAR (lookupSine (-pi / 2), -1.0f, 1.0e-5f) << "out-of-range phases wrap instead of reading outside the table";
    EXPECT_EQ (lookupSine (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (WaveGenerator, ToneIntervalAndFrequency)
{
    WaveGenerator g;
    // Takes semitones and returns the frequency ratio, 2^(12/12) = 2; the getter goes back from
    // the ratio to semitones.
    EXPECT_FLOAT_EQ (g.setToneInterval (12.0f), 2.0f);
    EXPECT_NEAR (g.getToneInterval(), 12.0f, 1.0e-5f);

    // Returns the master increment, without the tone. The ratio set earlier is applied to the
    // rate, so 0.01 becomes 0.02.
    const auto master = g.setFrequency (0.01f);
    EXPECT_FLOAT_EQ (master, 0.01f);
    EXPECT_FLOAT_EQ (g.rate.load(), 0.02f);
    EXPECT_FLOAT_EQ (g.increment.load(), 0.02f);
}

TEST (WaveGenerator, StateRoundTripAndDefaults)
{
    WaveGenerator source;
    source.setWaveType (WaveGenerator::triangle);
    // With a pitch ratio of 2 in place, the copy must still report 7 semitones: the interval does
    // not include the master pitch.
    source.masterPitchOffset = 2.0f;
    source.setToneInterval (7.0f);
    source.volume = 0.5f;
    source.pan = 0.25f;
    source.skew = -0.3f;
    source.blepOvertoneDepth = 32.0f;
    source.setPhaseAngleTarget (1.0f);
    source.stereo = true;
    // Set against what loading gives, so that the check further down cannot pass by simply copying
    // the saved value.
    source.hardSync = false;

    juce::ValueTree tree ("WaveGenProcessor");
    source.saveState (tree);

    WaveGenerator copy;
    copy.loadState (tree);
    EXPECT_EQ (copy.getWaveType(), WaveGenerator::triangle);
    EXPECT_FLOAT_EQ (copy.masterPitchOffset.load(), 2.0f);
    EXPECT_NEAR (copy.getToneInterval(), 7.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (copy.volume.load(), 0.5f);
    EXPECT_FLOAT_EQ (copy.pan.load(), 0.25f);
    EXPECT_FLOAT_EQ (copy.skew.load(), -0.3f);
    EXPECT_FLOAT_EQ (copy.blepOvertoneDepth.load(), 32.0f);
    EXPECT_FLOAT_EQ (copy.getPhaseAngleTarget(), 1.0f);
    EXPECT_TRUE (copy.stereo.load());
    EXPECT_TRUE (copy.hardSync.load()) << "loading always switches hard sync on";

    // An empty tree: a sine, unit ratios, depth 64; volume, pan, skew and the
    // phase target stay as they were.
    WaveGenerator defaults;
    // Values unlike the usual ones show which fields an empty tree resets and which it leaves
    // alone.
    defaults.volume = 0.7f;
    defaults.skew = 0.2f;
    defaults.setPhaseAngleTarget (0.3f);
    defaults.stereo = true;
    defaults.loadState (juce::ValueTree ("WaveGenProcessor"));
    EXPECT_EQ (defaults.getWaveType(), WaveGenerator::sine);
    EXPECT_EQ (defaults.masterPitchOffset.load(), 1.0f);
    EXPECT_EQ (defaults.toneOffset.load(), 1.0f);
    EXPECT_EQ (defaults.blepOvertoneDepth.load(), 64.0f);
    EXPECT_FALSE (defaults.stereo.load());
    EXPECT_EQ (defaults.volume.load(), 0.7f);
    EXPECT_EQ (defaults.skew.load(), 0.2f);
    EXPECT_EQ (defaults.getPhaseAngleTarget(), 0.3f);

    // Values from a damaged file fall back instead of poisoning the rates.
    juce::ValueTree damaged ("WaveGenProcessor");
    // Each property is bad in its own way: a negative ratio, a NaN, and a text that reads as 0
    // when taken as a number. The two ratios fall back to 1 and the skew to 0.
    damaged.setProperty ("masterPitchOffset", -3.0, nullptr);
    damaged.setProperty ("skew", std::numeric_limits<double>::quiet_NaN(), nullptr);
    damaged.setProperty ("toneOffset", "many", nullptr);
    WaveGenerator robust;
    robust.loadState (damaged);
    EXPECT_EQ (robust.masterPitchOffset.load(), 1.0f);
    EXPECT_EQ (robust.skew.load(), 0.0f);
    EXPECT_EQ (robust.toneOffset.load(), 1.0f);
}

TEST (WaveGenerator, DisplayGetsOneValueEveryTwentySamplesWhateverTheBlockSize)
{
    for (const auto blockSize : { 7, 16, 20, 64, 512, 1000 })
    {
        for (const bool rendering : { false, true })
        {
            WaveGenerator g;
            setUp (g, WaveGenerator::sine, WaveGenerator::plain, 3.0f);
            juce::AudioBuffer<float> buffer (2, blockSize);

            int total = 0;
            for (int b = 0; b < 40; ++b)
            {
                if (rendering)
                    g.renderBlock (buffer, blockSize);
                else
                    g.advance (blockSize);
                total += blockSize;
                // The first value falls on the very first sample, so the count is the total
                // divided by 20, rounded up. With blocks of 7 there is one value after 7 and 14
                // samples and a second after 21. The count between values must therefore carry
                // over from block to block. Nothing reads the queue here, so it has to hold the
                // 2000 values of the longest run.
                EXPECT_EQ (g.displayFifo.getNumReady(), (total + 19) / 20) << "block " << blockSize << " after " << b + 1;
            }
        }
    }
}

TEST (WaveGenerator, AdvanceMovesThePhaseAndFeedsTheWaveAtThoseInstants)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::triangle, WaveGenerator::plain, 50.0f);
    const auto start = g.phase.load();
    const auto r = g.rate.load();

    g.advance (100);
    EXPECT_NEAR (g.phase.load(), std::fmod (start + 100 * r, twoPi), 1.0e-5f);

    std::vector<float> values (5);
    ASSERT_EQ (g.displayFifo.read (values.data(), 5), 5);
    // 100 samples give five values, taken at samples 0, 20, 40, 60 and 80 from the phase before
    // the call. At 50 Hz the phase moves about 0.131 rad from one value to the next.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR (values[(size_t) k], triangleWave (std::fmod (start + (float) (20 * k) * r, twoPi)), 1.0e-5f);
}

TEST (WaveGenerator, NothingRendersAboveNyquistOrAtRateZero)
{
    // An increment of 3.2 is just above pi, which is half the sample rate; 0 is a wave standing
    // still. In both cases the call must leave the buffer and the phase alone.
    for (const float base : { 0.0f, 3.2f })
    {
        WaveGenerator g;
        g.setFrequency (base);
        juce::AudioBuffer<float> buffer (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 64);

        const auto phase = g.phase.load();
        g.renderBlock (buffer, 64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.25f) << base;
        EXPECT_EQ (g.phase.load(), phase);
    }
}

TEST (WaveGenerator, PanAndStereoGains)
{
    struct Case { float pan; bool stereo; float storedPan, gain0, gain1; };
    const auto minus3dB = std::pow (10.0f, -3.0f / 20.0f);

    // The gains follow 3 - 3 / x in dB, where x is 1 - pan for channel 0 and pan for channel 1. In
    // the centre that is 3 - 6 = -3 dB. A pan of 0 would divide by zero, so it is raised to 0.01
    // and written back; channel 0 is then at about -0.03 dB and channel 1 near -297 dB, in effect
    // 0. Stereo turns channel 1 upside down.
    for (const auto& c : std::vector<Case> { { 0.5f, false, 0.5f, minus3dB, minus3dB },
                                             { 0.5f, true, 0.5f, minus3dB, -minus3dB },
                                             { 0.0f, false, 0.01f, std::pow (10.0f, (3.0f - 3.0f / 0.99f) / 20.0f), 0.0f } })
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::square, WaveGenerator::plain, 100.0f);
        g.pan = c.pan;
        g.stereo = c.stereo;

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        g.renderBlock (buffer, 64); // ramps from silence
        buffer.clear();
        g.renderBlock (buffer, 64);

        EXPECT_EQ (g.pan.load(), c.storedPan);
        const auto& block = g.getBlock();
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), c.gain0 * block[(size_t) i], 1.0e-5f) << c.pan;
            ASSERT_NEAR (buffer.getSample (1, i), c.gain1 * block[(size_t) i], 1.0e-5f) << c.pan;
        }
    }
}

TEST (WaveGenerator, BandLimitedSquareQueuesOneEventPerEdge)
{
    struct Case { float phaseBefore; float stepHeight; };

    // The step height is the value before the edge minus the one after it: 1 to -1 at pi gives 2,
    // and -1 to 1 at two pi gives -2.
    for (const auto& c : std::vector<Case> { { pi - 0.1f, 2.0f }, { twoPi - 0.1f, -2.0f } })
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 2400.0f); // 0.31 rad per sample
        juce::AudioBuffer<float> buffer (2, 1);
        // Starts one sample early, so that the first render brings the phase to 0.1 rad before the
        // edge. Events from that step are dropped, which leaves those of the second render to be
        // counted.
        g.phase = c.phaseBefore - g.rate.load();
        g.renderBlock (buffer, 1); // settles the previous phase
        g.resetBlepEvents();

        g.renderBlock (buffer, 1); // passes the edge
        ASSERT_EQ (g.getBlepEvents().size(), 1);
        EXPECT_EQ (g.getBlepEvents()[0].stepHeight, c.stepHeight);
        // The phase moves 0.314 rad per sample and the edge lies 0.1 ahead, so it ends up (0.314 -
        // 0.1) / 0.314 = 0.68 of a sample past the edge. One more sample is added once the event
        // has been mixed, which gives about 1.68.
        EXPECT_NEAR (g.getBlepEvents()[0].position, (g.rate.load() - 0.1f) / g.rate.load() + 1.0f, 1.0e-3f)
            << "the edge lies this far into the sample, one sample ago after mixing";
    }
}

TEST (WaveGenerator, TriangleCornersAreCorrectedOnlyWhileThePhaseOffsetRests)
{
    for (const bool ramping : { false, true })
    {
        WaveGenerator g;
        setUp (g, WaveGenerator::triangle, WaveGenerator::bandLimited, 1000.0f);
        // At this depth the events are still in the list when the block ends, so counting them
        // there gives the number of corners passed.
        g.blepOvertoneDepth = 1.0f; // long-lived events
        if (ramping)
            g.setPhaseAngleTarget (2.0f);

        juce::AudioBuffer<float> buffer (2, 48);
        g.renderBlock (buffer, 48); // one cycle: two corners

        if (ramping)
            EXPECT_EQ (g.getBlepEvents().size(), 0);
        else
            EXPECT_EQ (g.getBlepEvents().size(), 2);
    }
}

TEST (WaveGenerator, BandLimitingCutsAliasingOfHighNotes)
{
    // Alias energy below 20 kHz at 48 kHz, relative to the harmonics.
    struct Case { int type; float hz; double minimumReductionDb; };

    // The triangle has to gain less because its harmonics fall with the square of their number, so
    // its plain form aliases much less to begin with. The frequencies do not divide the sample
    // rate, which keeps folded harmonics from landing on real ones and hiding there.
    for (const auto& c : std::vector<Case> { { WaveGenerator::sawDown, 2489.3f, 40.0 }, { WaveGenerator::sawDown, 4111.7f, 40.0 },
                                             { WaveGenerator::sawUp, 4111.7f, 40.0 },   { WaveGenerator::square, 2489.3f, 40.0 },
                                             { WaveGenerator::square, 4111.7f, 40.0 },  { WaveGenerator::triangle, 2489.3f, 25.0 } })
    {
        WaveGenerator naive, limited;
        setUp (naive, c.type, WaveGenerator::plain, c.hz);
        setUp (limited, c.type, WaveGenerator::bandLimited, c.hz);

        // 2^15 samples are exactly what the analysis reads. Both waves are measured in the same
        // way, so what the measurement itself adds affects both.
        const auto naiveDb = aliasEnergyDb (render (naive, 1 << 15), c.hz, 48000.0f, 20000.0f);
        const auto limitedDb = aliasEnergyDb (render (limited, 1 << 15), c.hz, 48000.0f, 20000.0f);

        EXPECT_GT (naiveDb - limitedDb, c.minimumReductionDb)
            << "type " << c.type << " at " << c.hz << " Hz: naive " << naiveDb << " dB, band-limited " << limitedDb << " dB";
    }
}

TEST (WaveGenerator, HardSyncRestartsTheToneWithEveryMasterCycle)
{
    WaveGenerator g;
    g.prepare (48000.0f, 512);
    g.setWaveType (WaveGenerator::sawUp);
    // Seven semitones are a ratio of about 1.498, so the tone's own period is about 66.7 samples
    // against the master's 100.
    g.setToneInterval (7.0f);
    g.setFrequency (twoPi / 100.0f); // master period: 100 samples

    for (const bool sync : { true, false })
    {
        g.hardSync = sync;
        const auto x = render (g, 2000);

        // A sample may fall on either side of a restart; nearly all repeat.
        int differing = 0;
        // Compares 1900 pairs one master period apart. Synced, the limit of 40 leaves room for
        // about two samples in each of the 19 periods. Unsynced, 100 samples are about 1.5 tone
        // cycles, so the two samples of a pair are half a cycle apart and mostly differ by about
        // 1.
        for (size_t i = 0; i + 100 < x.size(); ++i)
            differing += std::abs (x[i] - x[i + 100]) > 0.05f ? 1 : 0;

        if (sync)
            EXPECT_LT (differing, 40) << "the synced tone repeats with the master period";
        else
            EXPECT_GT (differing, 1000) << "unsynced, the tone runs at its own period";
    }
}

TEST (WaveGenerator, WaveTypeChangeFromAnotherThreadDropsPendingCorrections)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::square, WaveGenerator::bandLimited, 1000.0f);
    // Keeps the events of the square's edges alive past the end of the block, so that there is
    // something to drop.
    g.blepOvertoneDepth = 1.0f;

    juce::AudioBuffer<float> buffer (2, 48);
    g.renderBlock (buffer, 48);
    ASSERT_GT (g.getBlepEvents().size(), 0);

    // Joining before the next render means the two threads never overlap here. What is tested is
    // that a change made elsewhere takes effect in the next block. A sine has no edges, so no new
    // events can hide old ones that were kept.
    std::thread ([&g] { g.setWaveType (WaveGenerator::sine); }).join();

    g.renderBlock (buffer, 48);
    EXPECT_EQ (g.getBlepEvents().size(), 0);
}

TEST (WaveGenerator, SmoothedRandomStepsStayWithinTenTimesTheRate)
{
    WaveGenerator g;
    setUp (g, WaveGenerator::smoothedRandom, WaveGenerator::plain, 20.0f);
    // At 20 Hz the rate is about 0.0026 rad per sample, so a step may be at most about 0.026.
    const auto limit = 10.0f * g.rate.load();

    auto previous = g.getWaveValue (0.0f);
    for (int i = 0; i < 2000; ++i)
    {
        // Each call moves the random wave on by one step although the phase passed in stays the
        // same, so this shape depends on how often it is asked.
        const auto v = g.getWaveValue (0.0f);
        ASSERT_LE (std::abs (v - previous), limit + 1.0e-6f);
        ASSERT_LE (std::abs (v), 1.0f);
        previous = v;
    }
}

TEST (WaveGenerator, RenderingAndAdvancingAllocateNothing)
{
    // Walks the shapes by number, which needs them to be consecutive from sine to smoothedRandom;
    // a shape added after the last one would not be covered.
    for (int type = WaveGenerator::sine; type <= WaveGenerator::smoothedRandom; ++type)
    {
        for (const auto mode : { WaveGenerator::plain, WaveGenerator::bandLimited })
        {
            WaveGenerator g;
            setUp (g, type, mode, 3000.0f);
            g.setToneInterval (5.0f); // hard sync events too
            juce::AudioBuffer<float> buffer (2, 2048);
            // Runs once before the probe starts, so that work done on first use is not counted.
            g.renderBlock (buffer, 512);

            const RealtimeProbe probe;
            for (int i = 0; i < 20; ++i)
            {
                g.renderBlock (buffer, 512);
                g.renderBlock (buffer, 2048); // longer than prepared: rendered in passes
                g.advance (512);
            }
            EXPECT_EQ (probe.allocations(), 0) << "type " << type << " mode " << mode;
        }
    }
}

TEST (WaveGenerator, DisplayValuesNoOneReadsAreSkippedAndTheWaveGoesOnTheSame)
{
    // One generator's display is read after every block; the other's is left
    // to fill up, then read again. The waves, and the display values once
    // the second one is read again, stay the same.
    for (int type = WaveGenerator::sine; type <= WaveGenerator::smoothedRandom; ++type)
    {
        WaveGenerator read, unread;
        for (auto* g : { &read, &unread })
        {
            setUp (*g, type, WaveGenerator::plain, 7.0f);
            // The same seed gives both generators the same random sequence; without it the random
            // shapes would differ from the start.
            g->seedRandom (42);
        }

        std::vector<float> readValues (WaveGenerator::displayFifoCapacity), unreadValues (WaveGenerator::displayFifoCapacity);
        // Each block of 512 yields 25.6 display values on average. The 20 blocks on top carry on
        // well after the queue is full, so some 500 values have to be skipped.
        const auto blocksToFill = WaveGenerator::displayFifoCapacity * WaveGenerator::displayInterval / 512 + 20;

        for (int b = 0; b < blocksToFill + 10; ++b)
        {
            const auto readingAgain = b >= blocksToFill;
            // Empties the full queue before this block is advanced, so that from here on both
            // queues hold the values of the same block.
            if (b == blocksToFill)
                while (unread.displayFifo.read (unreadValues.data(), (int) unreadValues.size()) > 0) {}

            read.advance (512);
            unread.advance (512);
            ASSERT_EQ (read.phase.load(), unread.phase.load()) << "type " << type << ", block " << b;
            // For the random shapes, asking for a value also moves the wave on. Both generators
            // are asked equally often, so the comparison itself does not drive them apart. Skipped
            // display values must move the random state too, or the waves would differ here once
            // the queue is full.
            ASSERT_EQ (read.getWaveValue (read.warpPhase (read.phase)), unread.getWaveValue (unread.warpPhase (unread.phase)))
                << "type " << type << ", block " << b;

            const auto n = read.displayFifo.read (readValues.data(), (int) readValues.size());
            if (! readingAgain)
                continue;

            // Both must deliver the same count, 25 or 26 depending on the block, which shows that
            // the spacing of 20 samples kept running while values were being skipped.
            ASSERT_EQ (unread.displayFifo.read (unreadValues.data(), (int) unreadValues.size()), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (readValues[(size_t) i], unreadValues[(size_t) i]) << "type " << type << ", block " << b;
        }

        EXPECT_EQ (unread.displayFifo.getNumReady(), 0);
    }
}
