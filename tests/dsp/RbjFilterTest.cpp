/*
 * Tests the biquad designs against a second calculation: the analog prototype of each type gives
 * the expected gain, and the filter's computed response must agree. Sines sent through process
 * then confirm that the running filter does what the response says. The remaining tests cover how
 * parameters carry over between types, smoothing under a fast sweep, and the stereo loop, which
 * must match two mono runs bit for bit. A filter is given its sample rate and parameters first,
 * then reset, then run.
 */
#include "dsp/RbjFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
    using cd = std::complex<double>;

    /** The cookbook's analog prototypes, evaluated where the bilinear transform
        maps the digital frequency: an independent route to the same response. */
    double analogResponse (RbjType type, const RbjFilter::Params& p, double f)
    {
        const auto fs = p[0], f0 = p[1];
        const auto w0 = juce::MathConstants<double>::twoPi * f0 / fs;
        // Both tangents follow the bilinear transform, scaled so that f = f0 gives omega = 1.
        // There s * s + 1 vanishes and the low pass gain is exactly q. f has to stay below fs / 2,
        // where the tangent has its pole.
        const auto omega = std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (w0 / 2.0);
        const cd s (0.0, omega);

        // bw is in octaves. The factor w0 / sin (w0) makes up for the transform squeezing the band
        // as f0 nears fs / 2.
        const auto qFromBandwidth = [&] (double bw) { return 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * bw * w0 / std::sin (w0))); };
        // The square root of the linear gain: 12 dB gives about 2, and the shelf reaches A * A,
        // about 4. It matters for the shelf cases alone; for the other types p[2] is a Q or a
        // bandwidth.
        const auto A = std::pow (10.0, p[2] / 40.0);

        switch (type)
        {
            case RbjType::lowPass:   { const auto q = p[2]; return std::abs (1.0 / (s * s + s / q + 1.0)); }
            case RbjType::highPass:  { const auto q = p[2]; return std::abs (s * s / (s * s + s / q + 1.0)); }
            case RbjType::allPass:   { const auto q = p[2]; return std::abs ((s * s - s / q + 1.0) / (s * s + s / q + 1.0)); }
            // The two band passes differ in level: at f0 this one peaks at q, the next one at 1.
            case RbjType::bandPass1: { const auto q = qFromBandwidth (p[2]); return std::abs (s / (s * s + s / q + 1.0)); }
            case RbjType::bandPass2: { const auto q = qFromBandwidth (p[2]); return std::abs ((s / q) / (s * s + s / q + 1.0)); }
            case RbjType::bandStop:  { const auto q = qFromBandwidth (p[2]); return std::abs ((s * s + 1.0) / (s * s + s / q + 1.0)); }
            case RbjType::bandShelf:
            {
                const auto q = qFromBandwidth (p[3]);
                return std::abs ((s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0));
            }
            case RbjType::lowShelf:
            case RbjType::highShelf:
            {
                // p[3] is the slope. At 1 the first term drops out and q is 1 / sqrt (2), whatever
                // the gain.
                const auto q = 1.0 / std::sqrt ((A + 1.0 / A) * (1.0 / p[3] - 1.0) + 2.0);
                const auto k = std::sqrt (A) / q;
                if (type == RbjType::lowShelf)
                    return std::abs (A * (s * s + k * s + A) / (A * s * s + k * s + 1.0));
                return std::abs (A * (A * s * s + k * s + 1.0) / (s * s + k * s + A));
            }
        }
        return 0.0;
    }

    // A gain of 0 gives minus infinity.
    double db (double gain) { return 20.0 * std::log10 (gain); }

    /** Runs a sine through the filter and measures the steady-state gain. */
    double measuredGain (RbjFilter& filter, double frequency, double fs)
    {
        constexpr int n = 48000;
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / fs);

        float* channels[] = { left.data(), right.data() };
        filter.reset();
        filter.process (n, channels, 2);

        double peak = 0.0;
        // The first half second is left to the filter's settling. With an input of amplitude 1,
        // the peak of the rest is the gain. It can read slightly low when no sample falls on the
        // crest, so callers compare with a tolerance.
        for (int i = n / 2; i < n; ++i)
            peak = std::max (peak, (double) std::abs (left[(size_t) i]));
        return peak;
    }
}

TEST (RbjFilter, ResponseOfEveryTypeMatchesTheCookbookPrototypes)
{
    // p2 and p3 go to parameters 2 and 3, whose meaning depends on the type: Q for a low pass,
    // bandwidth for a band pass, gain and then slope or bandwidth for the shelves. p3 is ignored
    // for types with three parameters.
    struct Design { RbjType type; double p2, p3; };
    const Design designs[] = {
        { RbjType::lowPass, 0.7071, 0 }, { RbjType::lowPass, 4.0, 0 }, { RbjType::highPass, 0.5, 0 }, { RbjType::highPass, 8.0, 0 },
        { RbjType::bandPass1, 1.0, 0 }, { RbjType::bandPass2, 0.5, 0 }, { RbjType::bandStop, 2.0, 0 },
        { RbjType::lowShelf, 12.0, 1.0 }, { RbjType::lowShelf, -18.0, 0.5 }, { RbjType::highShelf, 6.0, 1.0 },
        { RbjType::bandShelf, 9.0, 1.5 }, { RbjType::bandShelf, -24.0, 0.25 }, { RbjType::allPass, 2.0, 0 },
    };

    for (const auto& d : designs)
    {
        for (const auto f0 : { 100.0, 1000.0, 8000.0 })
        {
            RbjFilter filter (d.type, 1024);
            filter.setParam (0, 48000.0);
            filter.setParam (1, f0);
            filter.setParam (2, d.p2);
            if (filter.getNumParams() > 3)
                filter.setParam (3, d.p3);

            for (const auto f : { 20.0, 50.0, 200.0, 700.0, 1000.0, 3000.0, 9000.0, 15000.0, 22000.0 })
            {
                // Uses the parameters as the filter holds them, not as requested, so any limiting
                // in setParam affects both sides alike.
                const auto expected = analogResponse (d.type, filter.getParams(), f);
                const auto actual = filter.response (f / 48000.0);
                // The tolerance is relative for gains above 1 and absolute below, where a relative
                // one would be too strict close to a notch.
                EXPECT_NEAR (actual, expected, 1e-6 * std::max (1.0, expected))
                    << "type " << (int) d.type << " f0 " << f0 << " at " << f;
            }
        }
    }
}

TEST (RbjFilter, MeasuredSineGainsOfLowAndHighPass)
{
    struct Case { RbjType type; double fc, at, expectedDb; };
    // With Q = 1 / sqrt (2) the gain is 1 / sqrt (1 + r^4), r being the frequency over the cutoff
    // for a low pass. r = 1 gives -3.01 dB, r = 2 gives -12.3 and r = 0.5 gives -0.26. The
    // bilinear transform shifts the second to about -12.38, within the 0.15 allowed.
    const Case cases[] = {
        { RbjType::lowPass, 1000.0, 1000.0, -3.01 },
        { RbjType::lowPass, 1000.0, 2000.0, -12.3 },
        { RbjType::lowPass, 1000.0, 500.0, -0.26 },
        { RbjType::highPass, 1000.0, 1000.0, -3.01 },
        { RbjType::highPass, 1000.0, 500.0, -12.3 },
        { RbjType::highPass, 1000.0, 2000.0, -0.26 },
    };

    for (const auto& c : cases)
    {
        RbjFilter filter (c.type, 1024);
        filter.setParam (0, 48000.0);
        filter.setParam (1, c.fc);
        filter.setParam (2, 1.0 / std::sqrt (2.0));
        filter.reset();

        const auto measured = db (measuredGain (filter, c.at, 48000.0));
        EXPECT_NEAR (measured, db (filter.response (c.at / 48000.0)), 0.05) << (int) c.type << " at " << c.at;
        EXPECT_NEAR (measured, c.expectedDb, 0.15) << (int) c.type << " at " << c.at;
    }
}

TEST (RbjFilter, ParameterRecordsAndTakeOver)
{
    RbjFilter lowPass (RbjType::lowPass, 1024);
    EXPECT_EQ (lowPass.getNumParams(), 3);
    EXPECT_STREQ (lowPass.getParamInfo (1).shortName, "Fc");
    EXPECT_STREQ (lowPass.getParamInfo (2).shortName, "Q");
    EXPECT_EQ (lowPass.getParamInfo (2).controlToNative (0.5), 1.0);
    EXPECT_EQ (lowPass.getParamInfo (1).defaultValue, 2000.0);

    RbjFilter shelf (RbjType::lowShelf, 1024);
    EXPECT_STREQ (shelf.getParamInfo (2).shortName, "Gain");
    EXPECT_STREQ (shelf.getParamInfo (3).shortName, "Slope");
    EXPECT_EQ (shelf.getParamInfo (2).controlToNative (1.0), 24.0);
    EXPECT_EQ (shelf.getParamInfo (2).controlToNative (0.5), 0.0);

    lowPass.setParam (0, 96000.0);
    lowPass.setParam (1, 30000.0);
    lowPass.setParam (2, 3.0);
    // Values pass between types by what they mean, not by index: the shelf takes over the rate and
    // the frequency, but the 3.0 at index 2 is a Q and must not turn into a gain.
    shelf.copyParamsFrom (lowPass);
    EXPECT_EQ (shelf.getParam (0), 96000.0);
    EXPECT_EQ (shelf.getParam (1), 22040.0) << "clamped to the design's range";
    EXPECT_EQ (shelf.getParam (2), -6.0) << "default where the other has no gain";
    EXPECT_EQ (shelf.getParam (3), 1.0);

    RbjFilter bandShelf (RbjType::bandShelf, 1024);
    shelf.setParam (2, 9.0);
    bandShelf.copyParamsFrom (shelf);
    EXPECT_EQ (bandShelf.getParamById (RbjParamId::gain, 0.0), 9.0);
    // The shelf has a slope but no bandwidth, so the band shelf uses its default; the gain, known
    // to both, came across.
    EXPECT_EQ (bandShelf.getParamById (RbjParamId::bandwidth, 0.0), 1.0);
    EXPECT_EQ (bandShelf.findParam (RbjParamId::q), -1);
}

TEST (RbjFilter, SmoothingReachesTheTargetWithoutJumps)
{
    RbjFilter filter (RbjType::lowPass, 1024);
    filter.setParam (0, 48000.0);
    filter.setParam (1, 200.0);
    filter.setParam (2, 2.0);
    filter.reset();

    constexpr int block = 64, blocks = 400;
    std::vector<float> left (block), right (block);
    float* channels[] = { left.data(), right.data() };

    double phase = 0.0, previous = 0.0, maxJump = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        // A fast sweep: a new cutoff every block, between 200 Hz and 8 kHz.
        const auto sweep = 0.5 + 0.5 * std::sin (b * 0.3);
        // The sweep is even in octaves: 0 gives 200 Hz, 0.5 about 1265 Hz and 1 gives 8000 Hz.
        filter.setParam (1, 200.0 * std::pow (40.0, sweep));

        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = right[(size_t) i] = (float) (0.5 * std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
        }

        filter.process (block, channels, 2);

        for (int i = 0; i < block; ++i)
        {
            // The very first sample has no predecessor to compare with. At later block edges
            // previous holds the last sample of the block before, so jumps between blocks count
            // too.
            if (b > 0 || i > 0)
                maxJump = std::max (maxJump, std::abs (left[(size_t) i] - previous));
            previous = left[(size_t) i];
        }
    }

    // A 440 Hz sine of 0.5 changes by at most about 0.03 per sample; with the
    // resonance of Q 2 about twice that. A click would jump far more.
    EXPECT_LT (maxJump, 0.15);

    filter.setParam (1, 1000.0);
    std::vector<float> silence (2048);
    // Both pointers lead to the same buffer; that works because the call below names one channel.
    float* s[] = { silence.data(), silence.data() };
    filter.process (2048, s, 1);
    // With the target left alone, 2048 samples are enough for the smoothing to end.
    EXPECT_FALSE (filter.isSmoothing());
    EXPECT_NEAR (filter.getTargetCoefficients().magnitudeAt (0.0), 1.0, 1e-9);
}

TEST (RbjFilter, StereoBlocksEqualEachChannelFilteredAloneBitForBit)
{
    // Two channels run in one loop; the result must not differ in a single
    // bit from each channel run on its own, steady or while smoothing.
    for (const auto type : { RbjType::lowPass, RbjType::bandShelf })
    {
        RbjFilter stereo (type, 1024), left (type, 1024), right (type, 1024);
        for (auto* f : { &stereo, &left, &right })
        {
            // All three filters get identical settings at identical times; otherwise their
            // smoothing would differ and so would the bits.
            f->setParam (0, 48000.0);
            f->reset();
        }

        juce::Random random (7);
        std::vector<float> l (256), r (256), lAlone (256), rAlone (256);
        for (int block = 0; block < 12; ++block)
        {
            if (block % 3 == 0) // a change every third block: smoothing, then steady
                for (auto* f : { &stereo, &left, &right })
                    f->setParam (1, 300.0 + 400.0 * block);

            for (size_t i = 0; i < l.size(); ++i)
            {
                lAlone[i] = l[i] = random.nextFloat() - 0.5f;
                rAlone[i] = r[i] = random.nextFloat() - 0.5f;
            }

            float* both[] = { l.data(), r.data() };
            float* onlyLeft[] = { lAlone.data() };
            float* onlyRight[] = { rAlone.data() };
            stereo.process ((int) l.size(), both, 2);
            left.process ((int) l.size(), onlyLeft, 1);
            right.process ((int) l.size(), onlyRight, 1);

            // Compares bytes, because == would accept 0.0 and -0.0 as equal. ASSERT stops at the
            // first difference, which the filter's state would carry into the blocks that follow.
            ASSERT_EQ (0, std::memcmp (l.data(), lAlone.data(), l.size() * sizeof (float))) << "block " << block;
            ASSERT_EQ (0, std::memcmp (r.data(), rAlone.data(), r.size() * sizeof (float))) << "block " << block;
        }
    }
}
